#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/machine/base/timing.h"

namespace garvok {

// A real host's monotonic clock: nanoseconds since the host was made, less the stretches for
// which it was held (while the window is minimised, or the terminal too small, the game's time
// stands still), run at a pace: a recording watched at 2x to 8x runs it that much faster, and
// paused it stands still as it does while held. Safe to read from any thread, the speaker's
// among them: the one thread that changes it (the host's) writes its state between two counts
// of a sequence, and a reader reads again when the count moved under it.
class HostClock {
public:
    using Clock = std::chrono::steady_clock;
    struct Held {};

    HostClock() : origin_(Clock::now()) {}
    // A clock that stands at 0 until it is first released.
    explicit HostClock(Held) : origin_(Clock::now()) { held_since_.store(0); }

    Nanoseconds now() const {
        const Snapshot snapshot = read();
        return snapshot.state.reading(snapshot.raw);
    }
    // The same clock at the steady clock's own pace, paused or not: for what the host times on
    // the player's side (how long a lone ESC waits for what may follow it).
    Nanoseconds unpaced_now() const {
        const Snapshot snapshot = read();
        return snapshot.state.unheld(snapshot.raw);
    }
    // The steady clock's moment at which this clock will read `at`, if it is not held; the
    // clock's own moment as it is now while paused (it reaches nothing then).
    Clock::time_point time_point(Nanoseconds at) const;
    // How long on the steady clock until this clock reads `at` (0 if it has), if it is not held;
    // none while paused.
    std::optional<Nanoseconds> steady_until(Nanoseconds at) const;

    bool held() const { return read().state.held_since >= 0; }
    // Stops the clock where it stands; release() lets it go on from there.
    void hold();
    void release();

    // The pace: `factor` times the steady clock's (1 by default), or standing still while
    // paused. It goes on from where it stands, or from the reading `from` where that is earlier:
    // a pause stands at the program's time, which the clock may have passed since the wait that
    // brought the key ended. That steps the clock back, so the host stops its speaker's thread
    // (which reads it) before it pauses the clock at an earlier reading.
    void set_pace(int factor, bool paused, std::optional<Nanoseconds> from = std::nullopt);
    bool paused() const { return read().state.rate == 0; }

private:
    // What the clock's reading is made of, read at one moment.
    struct State {
        Nanoseconds held_since;    // when the current hold began, or -1
        Nanoseconds held_for;      // the total of the stretches held
        Nanoseconds base_unheld;   // the time not held when the pace last changed
        Nanoseconds base_reading;  // the clock's reading then
        Nanoseconds rate;          // the pace's factor; 0 while paused

        Nanoseconds unheld(Nanoseconds raw) const {
            return (held_since >= 0 ? held_since : raw) - held_for;
        }
        Nanoseconds reading(Nanoseconds raw) const {
            return base_reading + (unheld(raw) - base_unheld) * rate;
        }
    };

    // The state, and the steady clock's reading taken while it held: a reader never applies a
    // state to a moment after the host's thread changed it, so the clock never goes back.
    struct Snapshot {
        State state;
        Nanoseconds raw;
    };

    Nanoseconds since_origin(Clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(at - origin_).count();
    }
    Snapshot read() const;
    // Changes the state as `change(state, raw)` says, the steady clock read once the change
    // has begun.
    template <typename Change>
    void change(Change change);

    Clock::time_point origin_;
    std::atomic<std::uint64_t> sequence_{0};  // odd while the state is being written
    std::atomic<Nanoseconds> held_since_{-1};
    std::atomic<Nanoseconds> held_for_{0};
    std::atomic<Nanoseconds> base_unheld_{0};
    std::atomic<Nanoseconds> base_reading_{0};
    std::atomic<Nanoseconds> rate_{1};
};

template <typename Change>
void HostClock::change(Change change) {
    const std::uint64_t before = sequence_.load(std::memory_order_relaxed);
    sequence_.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const Nanoseconds raw = since_origin(Clock::now());
    State state{
        held_since_.load(std::memory_order_relaxed), held_for_.load(std::memory_order_relaxed),
        base_unheld_.load(std::memory_order_relaxed), base_reading_.load(std::memory_order_relaxed),
        rate_.load(std::memory_order_relaxed)};
    change(state, raw);
    held_since_.store(state.held_since, std::memory_order_relaxed);
    held_for_.store(state.held_for, std::memory_order_relaxed);
    base_unheld_.store(state.base_unheld, std::memory_order_relaxed);
    base_reading_.store(state.base_reading, std::memory_order_relaxed);
    rate_.store(state.rate, std::memory_order_relaxed);
    sequence_.store(before + 2, std::memory_order_release);
}

}  // namespace garvok
