/*
 * Lays sounds end to end: append starts each one at now or at the end of the one before, whichever
 * is later, and moves end_ on.
 */
#include "platform/tone_timeline.h"

#include <algorithm>
#include <cmath>

namespace garvok {

std::int64_t ToneTimeline::ticks_to_n(double ticks) {
    // Rounded to nearest, halves to even (the default rounding mode).
    const auto n = static_cast<std::int64_t>(std::nearbyint(ticks * 22.0));
    return std::min<std::int64_t>(n, 65535);
}

std::int64_t ToneTimeline::n_to_periods(std::int64_t n) {
    // Half as much again, rounded down, up to the cap: 5 gives 5 + 2 = 7.
    return std::min<std::int64_t>(n + n / 2, kMaxPeriods);
}

Sound ToneTimeline::append(Cycles now, std::int64_t periods, int frequency, bool rest) {
    Sound sound;
    sound.start = std::max(now, end_);
    sound.end = sound.start + periods * kPeriodCycles;
    sound.frequency = frequency;
    sound.rest = rest;
    end_ = sound.end;
    return sound;
}

}  // namespace garvok
