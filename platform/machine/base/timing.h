#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace garvok {

// All of the game's time is counted in cycles of the PC timer's 1193182 Hz input clock. Every
// duration the game uses is a whole number of them, so the tone timeline cannot drift; the
// host's nanoseconds are converted only at the edges.
using Cycles = std::int64_t;
using Nanoseconds = std::int64_t;

inline constexpr Cycles kTimerInputHz = 1193182;
// The speaker's tone timer runs at 1193182 / 2048 Hz (about 582.6 Hz): one period is 2048 cycles.
inline constexpr Cycles kPeriodCycles = 2048;
// The time-of-day clock ticks every 65536 cycles (about 54.925 ms), counted from midnight.
inline constexpr Cycles kClockTickCycles = 65536;

inline constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;
inline constexpr Nanoseconds kNanosecondsPerMillisecond = 1'000'000;

// Cycles to nanoseconds, rounded up, so a wait until the result never ends early.
constexpr Nanoseconds cycles_to_ns_ceil(Cycles cycles) {
    const Cycles whole = cycles / kTimerInputHz;
    const Cycles part = cycles % kTimerInputHz;
    return whole * kNanosecondsPerSecond +
           (part * kNanosecondsPerSecond + kTimerInputHz - 1) / kTimerInputHz;
}

// Nanoseconds to whole cycles that have fully elapsed.
constexpr Cycles ns_to_cycles_floor(Nanoseconds ns) {
    const Nanoseconds whole = ns / kNanosecondsPerSecond;
    const Nanoseconds part = ns % kNanosecondsPerSecond;
    return whole * kTimerInputHz + part * kTimerInputHz / kNanosecondsPerSecond;
}

// The earlier of two moments to wake at; none stands for never.
constexpr std::optional<Nanoseconds> earlier_of(std::optional<Nanoseconds> a,
                                                std::optional<Nanoseconds> b) {
    if (!a || (b && *b < *a)) {
        return b;
    }
    return a;
}

// The program's time after a wait: the program's clock moves only in waits, and a wait ends at
// its deadline even when the host woke a little late. It never goes back.
constexpr Nanoseconds time_after_wait(Nanoseconds before, std::optional<Nanoseconds> deadline,
                                      Nanoseconds reached) {
    return std::max(before, deadline ? std::min(reached, *deadline) : reached);
}

}  // namespace garvok
