#include <windows.h>

#include <thread>

#include "platform/hosts/real_time/deadline_sleep.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace garvok {

namespace {

// One timer for the thread that sleeps, made at its first sleep and kept to the end.
HANDLE thread_timer() {
    thread_local const HANDLE timer = [] {
        HANDLE made = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (made == nullptr) {
            made = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        return made;
    }();
    return timer;
}

}  // namespace

void sleep_until_deadline(HostClock::Clock::time_point deadline) {
    const auto left = deadline - HostClock::Clock::now();
    if (left <= HostClock::Clock::duration::zero()) {
        return;
    }
    const HANDLE timer = thread_timer();
    // The timer counts in 100 ns units; a negative due time is relative to now.
    const LONGLONG hundreds =
        std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(left)
            .count();
    LARGE_INTEGER due{};
    due.QuadPart = -(hundreds > 0 ? hundreds : 1);
    if (timer == nullptr || SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) == 0) {
        std::this_thread::sleep_until(deadline);
        return;
    }
    WaitForSingleObject(timer, INFINITE);
}

}  // namespace garvok
