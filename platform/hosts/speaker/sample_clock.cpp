#include "platform/hosts/speaker/sample_clock.h"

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

std::int64_t SampleClock::steady_lag() const {
    std::int64_t lag = last_lag_;
    for (std::size_t i = 0; i < lags_.size(); ++i) {
        lag = std::min(lag, lags_[i]);
    }
    return lag;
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
    lags_.push_dropping_oldest(last_lag_);
    if (!lags_.full()) {
        return;
    }
    std::int64_t smallest = lags_[0];
    for (std::size_t i = 1; i < lags_.size(); ++i) {
        smallest = std::min(smallest, lags_[i]);
    }
    std::int64_t step = 0;
    if (smallest < kLagSamples - kDriftTolerance) {
        step = 1;  // the device runs fast: play the timeline one sample later
    } else if (smallest > kLagSamples + kDriftTolerance) {
        step = -1;  // the device runs slow: catch up by one sample
    }
    if (step != 0) {
        offset_ += step;
        for (std::size_t i = 0; i < lags_.size(); ++i) {
            lags_[i] += step;
        }
    }
}

}  // namespace garvok
