/*
 * Maps readings of the host's clock back to steady-clock moments, and stops, resumes and re-paces
 * it. Readers work on one consistent copy of the state from read(); hold(), release() and
 * set_pace() rewrite it through change(), so one thread must make all these calls. Only set_pace()
 * moves the base point from which readings are counted.
 */
#include "platform/hosts/real_time/host_clock.h"

#include <algorithm>

namespace garvok {

HostClock::Snapshot HostClock::read() const {
    for (;;) {
        const std::uint64_t before = sequence_.load(std::memory_order_seq_cst);
        if ((before & 1U) != 0) {
            continue;
        }
        const Nanoseconds raw = since_origin(Clock::now());
        const State state{
            held_since_.load(std::memory_order_relaxed), held_for_.load(std::memory_order_relaxed),
            base_unheld_.load(std::memory_order_relaxed),
            base_reading_.load(std::memory_order_relaxed), rate_.load(std::memory_order_relaxed)};
        // Keeps the loads above from moving past the second look at the count, which could let a
        // half-written state through.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) {
            return {state, raw};
        }
    }
}

HostClock::Clock::time_point HostClock::time_point(Nanoseconds at) const {
    const Snapshot snapshot = read();
    const State& state = snapshot.state;
    if (state.rate == 0) {
        return origin_ + std::chrono::nanoseconds(snapshot.raw);
    }
    // The first nanosecond at which the reading has reached `at`.
    const Nanoseconds ahead = at - state.base_reading;
    // Rounded up: at rate 8, 20 ns ahead takes 3 ns, since 2 would reach only 16.
    const Nanoseconds unheld =
        state.base_unheld + (ahead > 0 ? (ahead + state.rate - 1) / state.rate : ahead);
    return origin_ + std::chrono::nanoseconds(unheld + state.held_for);
}

std::optional<Nanoseconds> HostClock::steady_until(Nanoseconds at) const {
    // While paused, time_point() gives the present moment, which would come out below as 0, as if
    // `at` were reached.
    if (paused()) {
        return std::nullopt;
    }
    const Nanoseconds left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time_point(at) - Clock::now()).count();
    return left > 0 ? left : 0;
}

void HostClock::hold() {
    // Holding again would move held_since forward, and the reading would jump with it.
    if (held()) {
        return;
    }
    change([](State& state, Nanoseconds raw) { state.held_since = raw; });
}

void HostClock::release() {
    if (!held()) {
        return;
    }
    change([](State& state, Nanoseconds raw) {
        // Held at 100 and released at 150, held_for grows by 50, so the unheld time continues from
        // 100.
        state.held_for += raw - state.held_since;
        state.held_since = -1;
    });
}

void HostClock::set_pace(int factor, bool paused, std::optional<Nanoseconds> from) {
    change([factor, paused, from](State& state, Nanoseconds raw) {
        // Computed first, because it depends on the old bases and rate.
        const Nanoseconds reading = state.reading(raw);
        state.base_reading = from ? std::min(*from, reading) : reading;
        state.base_unheld = state.unheld(raw);
        state.rate = paused ? 0 : factor;
    });
}

}  // namespace garvok
