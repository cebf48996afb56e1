#include "platform/hosts/speaker/tone_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace garvok {

namespace {

constexpr Nanoseconds kCallbackNs = 10'000'000;  // 480 samples at 48 kHz
constexpr std::size_t kCallbackSamples = 480;
constexpr Nanoseconds kStartNs = 1'000'000'000;  // where the device's first callback comes
constexpr Nanoseconds kEndNs = 9'000'000'000;
constexpr Nanoseconds kLongestSleepNs = 500'000'000;

struct Handed {
    Nanoseconds at;  // when the game thread hands it over
    SoundEvent event;
};

Cycles cycles_at(double seconds) {
    return ns_to_cycles_floor(kStartNs + static_cast<Nanoseconds>(seconds * 1e9));
}

// A match's sounds as play_tone queues them, each handed over a timer period before it starts:
// two clicks a tenth of a second apart, a click after 1.3 s of silence, a click after 2.4 s,
// then a crash noise (five long tones back to back) and silence to the end.
std::vector<Handed> match_sounds() {
    std::vector<Handed> handed;
    const auto add = [&handed](Cycles start, std::int64_t periods, int frequency) {
        const Sound sound{start, start + periods * kPeriodCycles, frequency, false};
        handed.push_back(
            {cycles_to_ns_ceil(start - kPeriodCycles), {SoundEvent::Kind::Queued, sound, 0}});
        return sound.end;
    };
    add(cycles_at(0.5), 33, 200);
    add(cycles_at(0.6), 33, 200);
    add(cycles_at(2.0), 33, 200);
    add(cycles_at(4.5), 33, 200);
    Cycles noise = cycles_at(5.5);
    for (const int frequency : {37, 87, 137, 187, 237}) {
        noise = add(noise, 132, frequency);
    }
    return handed;
}

// What a stream rendered, by sample index, and which indices it rendered.
struct Rendered {
    std::vector<float> samples;
    std::vector<bool> rendered;

    void record(std::int64_t first, const std::vector<float>& block) {
        const auto from = static_cast<std::size_t>(first);
        if (samples.size() < from + block.size()) {
            samples.resize(from + block.size(), 0.0f);
            rendered.resize(from + block.size(), false);
        }
        for (std::size_t i = 0; i < block.size(); ++i) {
            samples[from + i] = block[i];
            rendered[from + i] = true;
        }
    }
};

class DeviceRun {
public:
    explicit DeviceRun(const std::vector<Handed>& handed) : handed_(handed) { stream_->restart(); }

    // One callback at `now`: the stream takes what was handed over by then and renders.
    void callback(Nanoseconds now) {
        for (; next_ < handed_.size() && handed_[next_].at <= now; ++next_) {
            stream_->take(handed_[next_].event);
        }
        std::vector<float> block(kCallbackSamples);
        stream_->render(block, ns_to_cycles_floor(now));
        // Where the block lies in the stream, wherever the stream placed itself to render it.
        const std::int64_t first = stream_->next_index() - std::ssize(block);
        // A device keeping time is handed the sample at its place in time: 48 a millisecond
        // after the first callback's first.
        const std::int64_t on_time = (now - kStartNs) * 48000 / 1'000'000'000;
        largest_lateness_ = std::max(largest_lateness_, std::abs(first - on_time));
        out_.record(first, block);
    }

    // A device keeping time that never sleeps.
    void play_throughout() {
        for (Nanoseconds now = kStartNs; now < kEndNs; now += kCallbackNs) {
            callback(now);
        }
    }

    // The same device, whose thread sleeps whenever the stream lets it, until the next sound is
    // handed over or half a second has passed (as the audio output's does); it then fills its
    // buffers again with `refill` callbacks at once.
    void play_sleeping(int refill) {
        for (Nanoseconds now = kStartNs; now < kEndNs; now += kCallbackNs) {
            if (stream_->may_sleep()) {
                const Nanoseconds longest = now + kLongestSleepNs;
                now =
                    next_ < handed_.size() ? std::clamp(handed_[next_].at, now, longest) : longest;
                if (now >= kEndNs) {
                    return;
                }
                stream_->wake(ns_to_cycles_floor(now));
                ++sleeps_;
                for (int i = 0; i < refill; ++i) {
                    callback(now);
                }
            }
            callback(now);
        }
    }

    const Rendered& out() const { return out_; }
    int sleeps() const { return sleeps_; }
    std::int64_t slept() const { return stream_->slept(); }
    // How far, in samples, a callback's first sample was from its place in time.
    std::int64_t largest_lateness() const { return largest_lateness_; }

private:
    const std::vector<Handed>& handed_;
    std::unique_ptr<ToneStream> stream_ = std::make_unique<ToneStream>();
    std::size_t next_ = 0;
    Rendered out_;
    int sleeps_ = 0;
    std::int64_t largest_lateness_ = 0;
};

// Sleeping through the silences changes nothing but which samples are rendered: every sample the
// sleeping stream renders is the one the stream that never sleeps renders at that index, and is
// handed to the device at the same time; every sound is rendered whole, and the slept samples
// are the silence the device skipped. Whether the device fills its buffers again one at a time
// or several at once.
TEST(ToneStream, SleepsThroughLongSilencesWithEverySoundOnItsSample) {
    const std::vector<Handed> handed = match_sounds();
    DeviceRun throughout(handed);
    throughout.play_throughout();
    const Rendered& expected = throughout.out();
    EXPECT_EQ(throughout.sleeps(), 0);
    EXPECT_EQ(throughout.largest_lateness(), 0);

    for (const int refill : {0, 1, 3}) {
        DeviceRun sleeping(handed);
        sleeping.play_sleeping(refill);
        const Rendered& got = sleeping.out();
        // Before the first click, after the two near clicks (not between them), after the third
        // click and after the fourth, and after the noise to the end; in the longer of them more
        // than once.
        EXPECT_GE(sleeping.sleeps(), 5) << refill;
        EXPECT_LE(sleeping.largest_lateness(), 1) << refill;
        EXPECT_GT(sleeping.slept(), 3 * 48000) << refill;
        ASSERT_LE(got.samples.size(), expected.samples.size()) << refill;
        std::size_t sounding = 0;
        for (std::size_t i = 0; i < expected.samples.size(); ++i) {
            if (i < got.samples.size() && got.rendered[i]) {
                ASSERT_EQ(got.samples[i], expected.samples[i]) << refill << ", sample " << i;
            } else {
                ASSERT_EQ(expected.samples[i], 0.0f) << refill << ": sample " << i << " slept";
            }
            sounding += std::abs(expected.samples[i]) > 0.0f ? 1u : 0u;
        }
        EXPECT_GT(sounding, 48000u) << refill;
    }
}

// The device's thread sleeps only once the output has rested at zero a while: not in the gaps
// between the game's sounds in quick play, nor while a sound is held.
TEST(ToneStream, StaysAwakeThroughShortGapsAndHeldSounds) {
    ToneStream stream;
    stream.restart();
    std::vector<float> block(kCallbackSamples);
    Nanoseconds now = kStartNs;
    const auto callback = [&] {
        stream.render(block, ns_to_cycles_floor(now));
        now += kCallbackNs;
    };
    const Cycles start = cycles_at(0.3);
    stream.take({SoundEvent::Kind::Queued, {start, start + 33 * kPeriodCycles, 200, false}, 0});
    const Cycles later = cycles_at(3.0);
    stream.take({SoundEvent::Kind::Queued, {later, later + 33 * kPeriodCycles, 200, false}, 0});
    int awake = 0;
    for (; !stream.may_sleep() && now < kStartNs + 4'000'000'000; ++awake) {
        callback();
    }
    // Held to the end of the second click and its lag, then a quarter of a second at rest.
    const Nanoseconds rested = now - cycles_to_ns_ceil(later + 33 * kPeriodCycles);
    EXPECT_GE(rested, 250'000'000);
    EXPECT_LT(rested, 300'000'000);
    EXPECT_GT(awake, 300);
}

}  // namespace

}  // namespace garvok
