#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace garvok {

// A signal made of steps, sampled without aliasing: each step is drawn as a band-limited step
// (the integral of a windowed sinc cut off below 20 kHz) placed at its exact fractional sample
// position, so a square wave of any frequency comes out clean. Every step is delayed by half
// the kernel, kDelay samples, which is what lets a step start rising before its position.
class BandLimitedSteps {
public:
    static constexpr int kTaps = 32;                      // the samples one step rises over
    static constexpr int kDelay = kTaps / 2;              // samples from a step to its midpoint
    static constexpr int kPhases = 128;                   // kernel points per sample
    static constexpr double kCutoff = 19200.0 / 48000.0;  // cycles a sample

    BandLimitedSteps();

    // Adds a step of `height` at `whole + fraction`. A step is drawn in full when the first
    // sample at or after its position has not been emitted yet (next_index() or later).
    void add_step(std::int64_t whole, double fraction, float height);

    // Emits the sample at next_index() and moves on.
    float next();
    // Emits the samples from next_index() on, as many as `out` holds: next() for each, but once
    // no step is rising any more the level is written out in one go.
    void emit(std::span<float> out);
    std::int64_t next_index() const { return next_; }
    // From this sample on every step drawn so far has finished rising: each sample is the level.
    std::int64_t settled_from() const { return settled_from_; }
    float level() const { return level_; }
    // Goes on at the sample `index`, ahead or back, without emitting anything: every sample from
    // the lower of the two on must be the level alone (at or after settled_from()).
    void move_to(std::int64_t index) { next_ = index; }
    // Forgets every step and starts again at sample 0.
    void restart();

    // The rising part of one unit step, at t samples after its position (0 <= t <= kTaps).
    float kernel(double t) const;

private:
    static constexpr std::size_t kRing = 64;  // more than kTaps + 1, a power of two
    static std::size_t slot(std::int64_t index) {
        return static_cast<std::size_t>(index) & (kRing - 1);
    }

    std::array<float, kTaps * kPhases + 1> kernel_{};
    std::array<float, kRing> rising_{};   // contributions of steps still rising
    std::array<float, kRing> settled_{};  // heights of steps that finish rising at that sample
    float level_ = 0.0f;                  // the sum of every step that has finished rising
    std::int64_t next_ = 0;
    std::int64_t settled_from_ = 0;  // from this sample on every step drawn has finished rising
};

}  // namespace garvok
