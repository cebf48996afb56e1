/*
 * Keeps a clock that can be held and run at a changeable rate, its five fields guarded by a
 * sequence number instead of a lock. Each change reads the whole state, alters the copy and writes
 * it back, so changes must not run at the same time, while reads may come at any moment. Held time
 * is summed apart from the rate, which counts from a base taken anew at each change of pace.
 */
#include "platform/real_host/host_clock.h"

namespace garvok {

HostClock::State HostClock::read() const {
    for (;;) {
        const std::uint64_t before = sequence_.load(std::memory_order_acquire);
        if ((before & 1U) != 0) {
            continue;
        }
        const State state{
            held_since_.load(std::memory_order_relaxed), held_for_.load(std::memory_order_relaxed),
            base_unheld_.load(std::memory_order_relaxed),
            base_reading_.load(std::memory_order_relaxed), rate_.load(std::memory_order_relaxed)};
        // Keeps the field loads from moving past the second look at the number, which would let a
        // half-written state through.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            return state;
        }
    }
}

void HostClock::write(const State& state) {
    const std::uint64_t before = sequence_.load(std::memory_order_relaxed);
    // Odd while the fields change: 6 becomes 7, then 8, and read() tries again on 7 or on a number
    // that moved.
    sequence_.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    held_since_.store(state.held_since, std::memory_order_relaxed);
    held_for_.store(state.held_for, std::memory_order_relaxed);
    base_unheld_.store(state.base_unheld, std::memory_order_relaxed);
    base_reading_.store(state.base_reading, std::memory_order_relaxed);
    rate_.store(state.rate, std::memory_order_relaxed);
    sequence_.store(before + 2, std::memory_order_release);
}

HostClock::Clock::time_point HostClock::time_point(Nanoseconds at) const {
    const Clock::time_point now = Clock::now();
    const State state = read();
    if (state.rate == 0) {
        return now;
    }
    // The first nanosecond at which the reading has reached `at`.
    const Nanoseconds ahead = at - state.base_reading;
    // Rounded up so that the moment is not too early: 10 ahead at rate 3 gives 4, since 3 would
    // reach only 9.
    const Nanoseconds unheld =
        state.base_unheld + (ahead > 0 ? (ahead + state.rate - 1) / state.rate : ahead);
    return origin_ + std::chrono::nanoseconds(unheld + state.held_for);
}

std::optional<Nanoseconds> HostClock::steady_until(Nanoseconds at) const {
    if (paused()) {
        return std::nullopt;
    }
    const Nanoseconds left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time_point(at) - Clock::now()).count();
    return left > 0 ? left : 0;
}

void HostClock::hold() {
    State state = read();
    // A second hold keeps the first one's start.
    if (state.held_since < 0) {
        state.held_since = since_origin(Clock::now());
        write(state);
    }
}

void HostClock::release() {
    State state = read();
    if (state.held_since >= 0) {
        state.held_for += since_origin(Clock::now()) - state.held_since;
        state.held_since = -1;
        write(state);
    }
}

void HostClock::set_pace(int factor, bool paused) {
    State state = read();
    const Nanoseconds raw = since_origin(Clock::now());
    // Both bases are taken before the rate is replaced, so that the reading goes on without a
    // jump.
    state.base_reading = state.reading(raw);
    state.base_unheld = state.unheld(raw);
    state.rate = paused ? 0 : factor;
    write(state);
}

}  // namespace garvok
