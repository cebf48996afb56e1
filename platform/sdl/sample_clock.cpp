#include "platform/sdl/sample_clock.h"

#include <algorithm>

namespace garvok {

namespace {

// Floor division and its remainder for a possibly negative numerator.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t SampleClock::samples_floor(Cycles cycles) {
    return floor_div(cycles * kSampleRate, kTimerInputHz);
}

SamplePosition SampleClock::position_of(Cycles cycles) const {
    const std::int64_t scaled = cycles * kSampleRate;
    const std::int64_t whole = floor_div(scaled, kTimerInputHz);
    const std::int64_t rest = scaled - whole * kTimerInputHz;
    return {whole + offset_, static_cast<double>(rest) / static_cast<double>(kTimerInputHz)};
}

void SampleClock::observe(Cycles now, std::int64_t next_sample) {
    if (callbacks_ < kSettlingCallbacks) {
        // While the device fills its buffers the callbacks come close together; the offset
        // takes the largest value any of them needs, so that none renders closer than the lag.
        const std::int64_t needed = next_sample + kLagSamples - samples_floor(now);
        offset_ = callbacks_ == 0 ? needed : std::max(offset_, needed);
        ++callbacks_;
        last_lag_ = lag_at(now, next_sample);
        return;
    }
    last_lag_ = lag_at(now, next_sample);
    lags_[lag_next_] = last_lag_;
    lag_next_ = (lag_next_ + 1) % kWindow;
    lag_count_ = std::min(lag_count_ + 1, kWindow);
    if (lag_count_ < kWindow) {
        return;
    }
    const std::int64_t smallest = *std::min_element(lags_.begin(), lags_.end());
    std::int64_t step = 0;
    if (smallest < kLagSamples - kDriftTolerance) {
        step = 1;  // the device runs fast: play the timeline one sample later
    } else if (smallest > kLagSamples + kDriftTolerance) {
        step = -1;  // the device runs slow: catch up by one sample
    }
    if (step != 0) {
        offset_ += step;
        for (std::int64_t& lag : lags_) {
            lag += step;
        }
    }
}

}  // namespace garvok
