#include "platform/hosts/speaker/band_limited_steps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace garvok {

namespace {

// The low-pass impulse response, a sinc cut off at kCutoff under a Blackman window, centred in
// the kernel's span.
double windowed_sinc(double t) {
    constexpr double kPi = std::numbers::pi;
    constexpr double kSpan = BandLimitedSteps::kTaps;
    const double x = t - kSpan / 2.0;
    const double fc = BandLimitedSteps::kCutoff;
    const double sinc = x == 0.0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * x) / (kPi * x);
    const double window =
        0.42 - 0.5 * std::cos(2.0 * kPi * t / kSpan) + 0.08 * std::cos(4.0 * kPi * t / kSpan);
    return sinc * window;
}

}  // namespace

BandLimitedSteps::BandLimitedSteps() {
    // The step is the running integral of the impulse response (Simpson's rule between kernel
    // points), scaled so that it ends at exactly 1.
    constexpr int kPoints = kTaps * kPhases;
    constexpr double kStep = 1.0 / kPhases;
    std::array<double, kPoints + 1> integral{};
    double sum = 0.0;
    for (int i = 1; i <= kPoints; ++i) {
        const double a = (i - 1) * kStep;
        const double b = i * kStep;
        sum += (windowed_sinc(a) + 4.0 * windowed_sinc((a + b) / 2.0) + windowed_sinc(b)) * kStep /
               6.0;
        integral[static_cast<std::size_t>(i)] = sum;
    }
    for (std::size_t i = 0; i < integral.size(); ++i) {
        kernel_[i] = static_cast<float>(integral[i] / sum);
    }
    kernel_.back() = 1.0f;
}

float BandLimitedSteps::kernel(double t) const {
    const double at = std::clamp(t, 0.0, static_cast<double>(kTaps)) * kPhases;
    const auto below = std::min(static_cast<std::size_t>(at), kernel_.size() - 2);
    const auto part = static_cast<float>(at - static_cast<double>(below));
    return kernel_[below] + (kernel_[below + 1] - kernel_[below]) * part;
}

void BandLimitedSteps::add_step(std::int64_t whole, double fraction, float height) {
    // The first sample the step reaches is the first at or after its position; a step that
    // would reach samples already emitted is drawn from the next one instead.
    std::int64_t first = fraction > 0.0 ? whole + 1 : whole;
    if (first < next_) {
        first = next_;
        whole = next_;
        fraction = 0.0;
    }
    const double offset = static_cast<double>(first - whole) - fraction;
    for (int i = 0; i < kTaps; ++i) {
        rising_[slot(first + i)] += height * kernel(offset + i);
    }
    settled_[slot(first + kTaps)] += height;
    settled_from_ = std::max(settled_from_, first + kTaps + 1);
}

float BandLimitedSteps::next() {
    const std::size_t at = slot(next_);
    level_ += settled_[at];
    const float sample = level_ + rising_[at];
    settled_[at] = 0.0f;
    rising_[at] = 0.0f;
    ++next_;
    return sample;
}

void BandLimitedSteps::emit(std::span<float> out) {
    std::size_t done = 0;
    for (; done < out.size() && next_ < settled_from_; ++done) {
        out[done] = next();
    }
    // Past the last step every slot of the ring is empty: each sample is the level alone.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), level_);
    next_ += static_cast<std::int64_t>(out.size() - done);
}

void BandLimitedSteps::restart() {
    rising_.fill(0.0f);
    settled_.fill(0.0f);
    level_ = 0.0f;
    next_ = 0;
    settled_from_ = 0;
}

}  // namespace garvok
