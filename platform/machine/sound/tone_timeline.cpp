#include "platform/machine/sound/tone_timeline.h"

#include <algorithm>

#include "platform/machine/base/rounding.h"

namespace garvok {

std::int64_t ToneTimeline::ticks_to_n(double ticks) {
    // The product in double precision, as the machine forms it (1/44 of a tick gives exactly
    // 0.5 and so 0), then rounded to nearest, halves to even. For the game's tick counts the
    // product is exact, so no rounding mode can move it.
    const auto n = static_cast<std::int64_t>(
        round_half_even(static_cast<long double>(ticks * kCountsPerTick)));
    return std::min(n, kMaxCount);
}

std::int64_t ToneTimeline::n_to_periods(std::int64_t n) {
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
