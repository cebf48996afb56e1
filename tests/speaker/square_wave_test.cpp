#include "platform/hosts/speaker/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "tests/speaker/signal_measures.h"

namespace garvok {

namespace {

constexpr Cycles kStart = 10000;  // a little silence before the first sound
constexpr double kSamplesPerCycle = 48000.0 / 1193182.0;

Sound tone(Cycles start, std::int64_t periods, int frequency) {
    return {start, start + periods * kPeriodCycles, frequency, false};
}

double samples_of(std::int64_t periods) {
    return static_cast<double>(periods * kPeriodCycles) * kSamplesPerCycle;
}

// Renders the sounds from sample 0 with the offset-free mapping, in the callback's block size.
std::vector<float> render(const std::vector<Sound>& sounds, std::size_t count) {
    const auto wave = std::make_unique<SquareWave>();
    const SampleClock clock;
    for (const Sound& sound : sounds) {
        EXPECT_TRUE(wave->add(sound));
    }
    std::vector<float> out(count);
    for (std::size_t at = 0; at < count; at += 480) {
        wave->render(std::span<float>(out).subspan(at, std::min<std::size_t>(480, count - at)),
                     clock);
    }
    return out;
}

struct ToneCase {
    int frequency;
    std::int64_t periods;
};

// The game's tones (the 200 Hz click of one tick, the 37 to 237 Hz crash noise of four ticks)
// and a few others: each plays at its frequency for its length, to well within 1 %.
const ToneCase kTones[] = {{200, 33},  {37, 132}, {87, 132},  {137, 132}, {187, 132},
                           {237, 132}, {440, 75}, {1000, 33}, {5000, 33}, {12000, 33}};

TEST(SquareWave, PlaysEachToneAtItsFrequencyForItsLength) {
    for (const ToneCase& t : kTones) {
        const std::vector<float> out = render({tone(kStart, t.periods, t.frequency)}, 20000);
        const SoundRun run = sounding_run(out, SquareWave::kAmplitude / 2);
        ASSERT_TRUE(run.found()) << t.frequency;
        EXPECT_NEAR(run.length(), samples_of(t.periods), 1.5) << t.frequency;
        // The onset sits the kernel's half-length after the start.
        EXPECT_NEAR(static_cast<double>(run.first),
                    static_cast<double>(kStart) * kSamplesPerCycle + BandLimitedSteps::kDelay, 1.5)
            << t.frequency;
        EXPECT_NEAR(crossing_frequency(out, run.first + 40, run.last - 40), t.frequency,
                    t.frequency * 0.001)
            << t.frequency;
    }
}

TEST(SquareWave, StaysWithinMinusTwelveDecibels) {
    for (const ToneCase& t : kTones) {
        if (t.frequency > 1000) {
            continue;  // a band-limited square near the top of the band is a sine 4/pi as tall
        }
        const std::vector<float> out = render({tone(kStart, t.periods, t.frequency)}, 20000);
        const auto [low, high] = std::minmax_element(out.begin(), out.end());
        const float peak = std::max(-*low, *high);
        EXPECT_LE(peak, SquareWave::kPeakLevel) << t.frequency;
        EXPECT_GE(peak, SquareWave::kPeakLevel * 0.95f) << t.frequency;
    }
}

// The 20000 Hz frame tone, tones above it, rests and frequency 0 are silence of their length.
TEST(SquareWave, InaudibleSoundsAreSilenceOfTheSameLength) {
    for (const Sound& silent : {tone(kStart, 33, 20000), tone(kStart, 33, 32767),
                                tone(kStart, 33, 0), Sound{kStart, kStart + 75 * 2048, 0, true}}) {
        const std::vector<float> out = render({silent}, 8000);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }))
            << silent.frequency;
    }
    // Between two clicks, the 20000 Hz tone keeps its full length as a gap.
    const Cycles second = kStart + 33 * kPeriodCycles;
    const Cycles third = second + 33 * kPeriodCycles;
    const std::vector<float> out =
        render({tone(kStart, 33, 200), tone(second, 33, 20000), tone(third, 33, 200)}, 12000);
    const std::vector<SoundRun> runs = sounding_runs(out, SquareWave::kAmplitude / 2, 200);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(static_cast<double>(runs[1].first - runs[0].last - 1), samples_of(33), 1.5);
}

// Tones queued back to back, as play_tone queues them, meet without a gap or a click: the
// signal never rests near zero, and no half wave is shorter than the shorter tone's.
TEST(SquareWave, BackToBackTonesMeetWithoutGapOrClick) {
    const std::vector<std::vector<int>> sequences = {
        {200, 237}, {237, 37}, {37, 237, 87, 187}, {137, 137, 137}, {1000, 200, 5000}};
    for (const std::vector<int>& frequencies : sequences) {
        std::vector<Sound> sounds;
        Cycles start = kStart;
        for (const int f : frequencies) {
            sounds.push_back(tone(start, 132, f));
            start = sounds.back().end;
        }
        const std::vector<float> out = render(sounds, 60000);
        const SoundRun run = sounding_run(out, SquareWave::kAmplitude / 2);
        ASSERT_TRUE(run.found());
        EXPECT_NEAR(run.length(), samples_of(132) * static_cast<double>(frequencies.size()), 1.5);
        EXPECT_LE(longest_quiet_stretch(out, run.first, run.last, SquareWave::kAmplitude / 2), 2);
        const int highest = *std::max_element(frequencies.begin(), frequencies.end());
        const double shortest_half = 24000.0 / highest;
        EXPECT_GE(shortest_half_wave(out, run.first, run.last), shortest_half - 2.0);
    }
}

// Band-limited: a square wave's harmonics above half the sample rate must not fold back into
// the audible band as inharmonic tones (the hiss a naive square wave has).
TEST(SquareWave, HasNoAliasedComponents) {
    for (const int frequency : {37, 137, 237, 2100, 5000}) {
        const std::vector<float> out = render({tone(kStart, 700, frequency)}, 65536);
        const double ratio = inharmonic_energy_ratio(out, 16384, 32768, frequency);
        EXPECT_LT(10.0 * std::log10(ratio), -70.0) << frequency;
    }
}

TEST(SquareWave, StopCutsOffEverything) {
    const auto wave = std::make_unique<SquareWave>();
    const SampleClock clock;
    wave->add(tone(kStart, 1000, 200));
    wave->add(tone(kStart + 1000 * kPeriodCycles, 100, 300));
    std::vector<float> out(20000);
    wave->render(std::span<float>(out).first(1000), clock);
    const Cycles cut = 100000;  // sample 4023.5
    wave->stop(cut);
    wave->render(std::span<float>(out).subspan(1000), clock);
    const SoundRun run = sounding_run(out, SquareWave::kAmplitude / 2);
    EXPECT_NEAR(static_cast<double>(run.last + 1 - BandLimitedSteps::kDelay),
                static_cast<double>(cut) * kSamplesPerCycle, 1.5);
    const std::size_t silent_from = static_cast<std::size_t>(
        static_cast<double>(cut) * kSamplesPerCycle + BandLimitedSteps::kTaps + 1);
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(silent_from), out.end(),
                            [](float x) { return x == 0.0f; }));
    EXPECT_EQ(wave->held(), 0u);
}

// A sound that reaches the renderer after its start has been rendered plays on from where it
// would be by now, in the same phase as if it had come in time.
TEST(SquareWave, LateSoundJoinsInPhase) {
    const Sound sound = tone(0, 300, 200);
    const std::vector<float> on_time = render({sound}, 9000);

    const auto wave = std::make_unique<SquareWave>();
    const SampleClock clock;
    std::vector<float> late(9000);
    wave->render(std::span<float>(late).first(3000), clock);
    wave->add(sound);
    wave->render(std::span<float>(late).subspan(3000), clock);

    int compared = 0;
    for (std::size_t i = 3000 + BandLimitedSteps::kTaps; i < late.size(); ++i) {
        if (std::abs(on_time[i]) > 0.2f) {
            ++compared;
            ASSERT_EQ(on_time[i] > 0, late[i] > 0) << i;
        }
    }
    EXPECT_GT(compared, 5000);
}

// A stretch between two changes is rendered in one run: the samples are the same however the
// callbacks cut the stream into blocks, down to a sample at a time.
TEST(SquareWave, RendersTheSameSamplesWhateverTheBlocks) {
    // Half a second is 24000 samples: the click starts on a sample, and so does each of its edges
    // (120 samples apart).
    const Cycles on_a_sample = kTimerInputHz / 2;
    std::vector<Sound> sounds = {tone(on_a_sample, 33, 200),
                                 tone(on_a_sample + 40 * kPeriodCycles, 33, 20000)};
    for (const int f : {37, 87, 137, 187, 237, 5000}) {
        sounds.push_back(tone(sounds.back().end, 132, f));
    }
    const std::size_t count = 90000;
    std::vector<std::vector<float>> outs;
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{7}, std::size_t{480}, std::size_t{4096}, count}) {
        const auto wave = std::make_unique<SquareWave>();
        const SampleClock clock;
        for (const Sound& sound : sounds) {
            wave->add(sound);
        }
        std::vector<float> out(count);
        for (std::size_t at = 0; at < count; at += block) {
            wave->render(std::span<float>(out).subspan(at, std::min(block, count - at)), clock);
        }
        outs.push_back(std::move(out));
    }
    for (std::size_t i = 1; i < outs.size(); ++i) {
        EXPECT_EQ(outs[i], outs[0]) << i;
    }
}

// Once no step is rising, the level is written out in one go: the same samples as emitting
// them one by one, over steps of any height and fraction.
TEST(BandLimitedSteps, EmitsRunsAsItEmitsSamples) {
    const auto one_by_one = std::make_unique<BandLimitedSteps>();
    const auto in_runs = std::make_unique<BandLimitedSteps>();
    std::vector<float> expected;
    std::vector<float> got;
    std::int64_t at = 3;
    for (int step = 0; step < 40; ++step) {
        const double fraction = (step % 4) * 0.25 + (step % 3) * 0.07;
        const float height = (step % 2 == 0 ? 1.0f : -1.0f) * SquareWave::kAmplitude *
                             static_cast<float>(1 + step % 3);
        one_by_one->add_step(at, fraction, height);
        in_runs->add_step(at, fraction, height);
        const std::int64_t gap = 1 + (step * 37) % 90;  // shorter and longer than a step's rise
        std::vector<float> run(static_cast<std::size_t>(gap));
        in_runs->emit(run);
        got.insert(got.end(), run.begin(), run.end());
        for (std::int64_t i = 0; i < gap; ++i) {
            expected.push_back(one_by_one->next());
        }
        at += gap;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(in_runs->next_index(), one_by_one->next_index());
}

}  // namespace

}  // namespace garvok
