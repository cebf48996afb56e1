#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/base/timing.h"

namespace garvok {

// A point of the sample stream: a whole sample index and the fraction of a sample after it.
struct SamplePosition {
    std::int64_t whole = 0;
    double fraction = 0.0;  // 0 <= fraction < 1
};

// Maps the tone timeline (cycles of the 1193182 Hz clock) onto the audio device's samples:
// sample = cycles x 48000 / 1193182 + offset, in exact integer arithmetic, so the mapping itself
// never drifts. The offset is fixed while the device settles, so that the samples play a fixed
// lag behind the timeline; after that it moves by one sample at a time only when the device's
// own clock has wandered more than a few milliseconds from the host's.
class SampleClock {
public:
    static constexpr std::int64_t kSampleRate = 48000;
    // How far behind the timeline the next sample to render is meant to be: one device buffer
    // and room for the callback's jitter.
    static constexpr std::int64_t kLagSamples = 960;  // 20 ms
    // Callbacks over which the offset is settled at the start.
    static constexpr int kSettlingCallbacks = 24;
    // Drift the offset tolerates before it moves, and how many callbacks the lag is judged over.
    static constexpr std::int64_t kDriftTolerance = 192;  // 4 ms
    static constexpr std::size_t kWindow = 32;

    // Where the timeline instant `cycles` falls in the sample stream.
    SamplePosition position_of(Cycles cycles) const;

    // Called at every device callback, before it renders: `now` is the host's time and
    // `next_sample` the index of the first sample the callback renders.
    void observe(Cycles now, std::int64_t next_sample);

    // The lag the device keeps: the smallest of the last callbacks' (a late callback only makes
    // one larger).
    std::int64_t steady_lag() const;
    // The sample that is `lag` samples behind `now`.
    std::int64_t index_at_lag(Cycles now, std::int64_t lag) const {
        return samples_floor(now) + offset_ - lag;
    }

    std::int64_t offset() const { return offset_; }
    bool settled() const { return callbacks_ >= kSettlingCallbacks; }
    // The lag of the last callback: how many samples behind `now` its first sample was.
    std::int64_t last_lag() const { return last_lag_; }

private:
    static std::int64_t samples_floor(Cycles cycles);
    std::int64_t lag_at(Cycles now, std::int64_t next_sample) const {
        return samples_floor(now) + offset_ - next_sample;
    }

    std::int64_t offset_ = 0;
    int callbacks_ = 0;
    std::int64_t last_lag_ = 0;
    // The lags of the last kWindow callbacks; a late callback only makes one larger, so the
    // smallest shows how close to the timeline the device really renders.
    RingBuffer<std::int64_t, kWindow> lags_;
};

}  // namespace garvok
