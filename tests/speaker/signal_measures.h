#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace garvok {

// Measurements of rendered sound, shared by the synthesis and audio-device tests.

// A stretch of samples from the first to the last whose magnitude reaches a threshold.
struct SoundRun {
    std::ptrdiff_t first = -1;
    std::ptrdiff_t last = -1;
    bool found() const { return first >= 0; }
    double length() const { return static_cast<double>(last - first + 1); }
};

// The one stretch from the first to the last loud sample.
SoundRun sounding_run(std::span<const float> samples, float threshold);

// The loud stretches separated by at least `gap` quiet samples.
std::vector<SoundRun> sounding_runs(std::span<const float> samples, float threshold,
                                    std::ptrdiff_t gap);

// The frequency from the zero crossings between `first` and `last` (sample indices), each
// crossing placed between its two samples by linear interpolation.
double crossing_frequency(std::span<const float> samples, std::ptrdiff_t first, std::ptrdiff_t last,
                          int sample_rate = 48000);

// The longest run of samples quieter than `threshold` between `first` and `last`.
std::ptrdiff_t longest_quiet_stretch(std::span<const float> samples, std::ptrdiff_t first,
                                     std::ptrdiff_t last, float threshold);

// The shortest distance between neighbouring zero crossings between `first` and `last`.
double shortest_half_wave(std::span<const float> samples, std::ptrdiff_t first,
                          std::ptrdiff_t last);

// The share of the energy of `count` samples from `first` (a power of two) that lies away from
// the harmonics of `frequency` below 20 kHz, measured under a Blackman-Harris window.
double inharmonic_energy_ratio(std::span<const float> samples, std::size_t first, std::size_t count,
                               int frequency, int sample_rate = 48000);

}  // namespace garvok
