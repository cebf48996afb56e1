#pragma once

#include <atomic>
#include <chrono>

#include "platform/base/timing.h"

namespace garvok {

// A real host's monotonic clock: nanoseconds since the host was made, less the stretches for
// which it was held (while the window is minimised, or the terminal too small, the game's time
// stands still). Safe to read from any thread, the speaker's among them.
class HostClock {
public:
    using Clock = std::chrono::steady_clock;
    struct Held {};

    HostClock() : origin_(Clock::now()) {}
    // A clock that stands at 0 until it is first released.
    explicit HostClock(Held) : origin_(Clock::now()), held_since_(0) {}

    Nanoseconds now() const {
        const Nanoseconds held_since = held_since_.load();
        const Nanoseconds raw = held_since >= 0 ? held_since : since_origin(Clock::now());
        return raw - held_for_.load();
    }
    // The steady clock's moment at which this clock will read `at`, if it is not held.
    Clock::time_point time_point(Nanoseconds at) const {
        return origin_ + std::chrono::nanoseconds(at + held_for_.load());
    }

    bool held() const { return held_since_.load() >= 0; }
    // Stops the clock where it stands; release() lets it go on from there.
    void hold() {
        if (!held()) {
            held_since_.store(since_origin(Clock::now()));
        }
    }
    void release() {
        const Nanoseconds held_since = held_since_.load();
        if (held_since >= 0) {
            held_for_.store(held_for_.load() + since_origin(Clock::now()) - held_since);
            held_since_.store(-1);
        }
    }

private:
    Nanoseconds since_origin(Clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(at - origin_).count();
    }

    Clock::time_point origin_;
    std::atomic<Nanoseconds> held_for_{0};     // the total of the stretches held
    std::atomic<Nanoseconds> held_since_{-1};  // when the current hold began, or -1
};

}  // namespace garvok
