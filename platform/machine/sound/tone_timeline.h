#pragma once

#include <cstdint>

#include "platform/machine/base/timing.h"
#include "platform/machine/sound/sound.h"

namespace garvok {

// The speaker's queue as one exact time line: each queued sound starts where the last one ends,
// or now if the queue has run dry, so tones follow without gaps.
class ToneTimeline {
public:
    // The frequencies a tone may have (0 aside, a rest); whether one is heard is the host's matter.
    static constexpr int kLowestFrequency = 37;
    static constexpr int kHighestFrequency = 32767;
    static constexpr double kMaxTicks = 65535.0;
    static constexpr std::int64_t kMaxPeriods = 65535;
    // n per tick, and the largest n (a 16-bit count).
    static constexpr double kCountsPerTick = 22.0;
    static constexpr std::int64_t kMaxCount = 65535;
    static constexpr std::int64_t kSixteenthRestPeriods = 75;  // 120 quarter notes a minute

    // Tone lengths: n = ticks x 22 rounded to nearest (at most 65535), lasting n + floor(n/2)
    // timer periods (at most 65535). One tick is 33 periods (56.6 ms), four are 132 (226.6 ms).
    static std::int64_t ticks_to_n(double ticks);
    static std::int64_t n_to_periods(std::int64_t n);
    static bool valid_frequency(int frequency) {
        return frequency == 0 || (frequency >= kLowestFrequency && frequency <= kHighestFrequency);
    }
    static bool valid_ticks(double ticks) { return ticks >= 0.0 && ticks <= kMaxTicks; }

    // Appends a sound of the given number of periods and returns it.
    Sound append(Cycles now, std::int64_t periods, int frequency, bool rest);
    // Cuts off everything queued.
    void stop(Cycles now) { end_ = now; }

    // The end of the last queued sound (in the past when the queue has run dry).
    Cycles end() const { return end_; }

private:
    Cycles end_ = 0;
};

}  // namespace garvok
