/*
 * Measures rendered sample blocks for tests: where the sound lies, its frequency, its quiet gaps,
 * and how much of its energy falls off the harmonics. The level measures scan magnitudes against a
 * threshold. The two pitch measures share one list of interpolated zero crossings, and the energy
 * measure windows a block and transforms it in place. Nothing is kept between calls, and sample
 * ranges include both ends.
 */
#include "tests/speaker/signal_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace garvok {

namespace {

// The sign is not checked: a negative index would wrap to a huge one.
std::size_t index(std::ptrdiff_t i) {
    return static_cast<std::size_t>(i);
}

// The zero crossings between first and last, each at its interpolated position.
std::vector<double> crossings(std::span<const float> samples, std::ptrdiff_t first,
                              std::ptrdiff_t last) {
    std::vector<double> found;
    // Each step looks back one sample, so the scan cannot start before index 1.
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(first, 1); i <= last; ++i) {
        const float a = samples[index(i - 1)];
        const float b = samples[index(i)];
        // Zero counts as positive, so a rise out of silence is no crossing but a fall out of it
        // is. Differing signs also keep a - b from being zero below. With a = -0.1 and b = 0.3 the
        // crossing lies 0.25 after sample i - 1.
        if ((a < 0.0f) != (b < 0.0f)) {
            found.push_back(static_cast<double>(i - 1) + static_cast<double>(a / (a - b)));
        }
    }
    return found;
}

// An in-place, unscaled radix-2 transform; the size must be a power of two.
void fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    // j counts in bit-reversed order by carrying from the top bit down: for n = 8 it runs 4, 2, 6,
    // 1 and so on. Swapping only when i < j keeps a pair from being swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    // Each pass merges neighbouring transforms of half the length, which needs the reordered
    // input.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = data[i + k];
                const std::complex<double> v = data[i + k + length / 2] * w;
                data[i + k] = u + v;
                data[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

}  // namespace

SoundRun sounding_run(std::span<const float> samples, float threshold) {
    SoundRun run;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) >= threshold) {
            if (run.first < 0) {
                run.first = static_cast<std::ptrdiff_t>(i);
            }
            run.last = static_cast<std::ptrdiff_t>(i);
        }
    }
    return run;
}

std::vector<SoundRun> sounding_runs(std::span<const float> samples, float threshold,
                                    std::ptrdiff_t gap) {
    std::vector<SoundRun> runs;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) < threshold) {
            continue;
        }
        const auto at = static_cast<std::ptrdiff_t>(i);
        // Neighbouring loud samples are 1 apart, so a difference above `gap` means at least `gap`
        // quiet samples between them.
        if (runs.empty() || at - runs.back().last > gap) {
            runs.push_back({at, at});
        } else {
            runs.back().last = at;
        }
    }
    return runs;
}

double crossing_frequency(std::span<const float> samples, std::ptrdiff_t first, std::ptrdiff_t last,
                          int sample_rate) {
    const std::vector<double> found = crossings(samples, first, last);
    if (found.size() < 2) {
        return 0.0;
    }
    // Crossings at 100, 220 and 340 bound two half waves over 240 samples: 2 * 48000 / 480 = 200
    // Hz.
    const double half_waves = static_cast<double>(found.size() - 1);
    return half_waves * sample_rate / (2.0 * (found.back() - found.front()));
}

std::ptrdiff_t longest_quiet_stretch(std::span<const float> samples, std::ptrdiff_t first,
                                     std::ptrdiff_t last, float threshold) {
    std::ptrdiff_t longest = 0;
    std::ptrdiff_t current = 0;
    for (std::ptrdiff_t i = first; i <= last; ++i) {
        current = std::abs(samples[index(i)]) < threshold ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return longest;
}

double shortest_half_wave(std::span<const float> samples, std::ptrdiff_t first,
                          std::ptrdiff_t last) {
    const std::vector<double> found = crossings(samples, first, last);
    // With fewer than two crossings this whole span is the result.
    double shortest = static_cast<double>(last - first);
    for (std::size_t i = 1; i < found.size(); ++i) {
        shortest = std::min(shortest, found[i] - found[i - 1]);
    }
    return shortest;
}

double inharmonic_energy_ratio(std::span<const float> samples, std::size_t first, std::size_t count,
                               int frequency, int sample_rate) {
    std::vector<std::complex<double>> data(count);
    const double n = static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / n;
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2.0 * x) -
                              0.01168 * std::cos(3.0 * x);
        data[i] = static_cast<double>(samples[first + i]) * window;
    }
    fft(data);
    const double bin_hz = sample_rate / n;
    // The window spreads a pure tone over about four bins each side.
    const double near = 6.0 * bin_hz;
    double harmonic = 0.0;
    double other = 0.0;
    // Bin 0, the constant level, is left out, as is the mirrored upper half.
    for (std::size_t bin = 1; bin < count / 2; ++bin) {
        const double hz = static_cast<double>(bin) * bin_hz;
        if (hz > 20000.0) {
            break;
        }
        const double power = std::norm(data[bin]);
        // A square wave has only odd harmonics.
        const double odd = 2.0 * std::round((hz / frequency - 1.0) / 2.0) + 1.0;
        const double distance = std::abs(hz - std::max(odd, 1.0) * frequency);
        // Bins close to 0 Hz count as harmonic, since the window spreads any constant level into
        // them.
        if (distance <= near || hz <= near) {
            harmonic += power;
        } else {
            other += power;
        }
    }
    return other / (harmonic + other);
}

}  // namespace garvok
