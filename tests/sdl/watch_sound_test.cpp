// The sound of garvok --watch in the real window under Xvfb, through SDL's disk audio driver,
// which writes the device's samples (48 kHz mono floats) to a file of the test's: watched at 2x
// the speaker is silent, and back at 1x the game's tones play again. (The driver starts its file
// afresh each time the device opens, so the file holds what was played since the last opening.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/watch_session.h"
#include "tests/speaker/signal_measures.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

// The game's tones are square waves of 27/128 full scale; the frame tone (20000 Hz) and the
// rests are silence, rendered as zero.
constexpr float kToneLevel = 27.0f / 128.0f;
constexpr float kSilenceLevel = 0.02f;
// One crash tone (132 periods of the timer) lasts 227 ms: over 10000 samples.
constexpr double kCrashToneSamples = 10000;
// The recording's first audible sound is its click at 1.469 s.
constexpr int kFirstAudibleSecond = 1;

std::vector<float> read_samples(const std::string& path) {
    const std::string bytes = read_text(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

float loudest(const std::vector<float>& samples) {
    float level = 0;
    for (const float sample : samples) {
        level = std::max(level, std::abs(sample));
    }
    return level;
}

class WatchSound : public WatchSession {
protected:
    std::unique_ptr<ChildProcess> start_on_disk() {
        return start_watching({}, kCrashesRecording,
                              {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + base_ + ".raw"});
    }

    // The right arrow typed as the recording starts: the title says 2x while it still shows
    // the first second, before the first audible sound.
    std::string at_twice_before_any_sound(ChildProcess& garvok) {
        const std::string window = watching_window();
        EXPECT_FALSE(window.empty()) << garvok.standard_error();
        if (window.empty()) {
            return {};
        }
        type(window, "Right");
        const std::string title = title_once(window, " at 2x");
        EXPECT_NE(title.find(" at 2x"), std::string::npos) << title;
        EXPECT_LT(shown_seconds(title), kFirstAudibleSecond) << "2x came late: " << title;
        return window;
    }
};

// At 2x from the start to the end, through the clicks and the crashes' noise, the device is
// given nothing audible.
TEST_F(WatchSound, TwiceAsFastFromTheStartToTheEndIsSilent) {
    const std::string expected = replay_log(kCrashesRecording, base_ + ".replay");
    const auto garvok = start_on_disk();
    ASSERT_FALSE(at_twice_before_any_sound(*garvok).empty());
    ASSERT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    EXPECT_EQ(read_text(base_ + ".log"), expected);
    const std::vector<float> samples = read_samples(base_ + ".raw");
    EXPECT_LT(loudest(samples), kSilenceLevel) << samples.size() << " samples";
}

// Back at 1x (the left arrow) by the fourth second, after the first crash went by silently,
// the later crash plays: a loud stretch at the tones' level, at least a crash tone long.
TEST_F(WatchSound, BackAtItsOwnPaceTheTonesPlayAgain) {
    const std::string expected = replay_log(kCrashesRecording, base_ + ".replay");
    const auto garvok = start_on_disk();
    const std::string window = at_twice_before_any_sound(*garvok);
    ASSERT_FALSE(window.empty());
    std::string title = title_of(window);
    for (int i = 0; i < 1000 && shown_seconds(title) < 3; ++i) {
        std::this_thread::sleep_for(5ms);
        title = title_of(window);
    }
    ASSERT_EQ(shown_seconds(title), 3) << title;
    type(window, "Left");
    title = title_once(window, " at 1x");
    EXPECT_NE(title.find(" at 1x"), std::string::npos) << title;
    EXPECT_LE(shown_seconds(title), 4) << "1x came late: " << title;
    ASSERT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    EXPECT_EQ(read_text(base_ + ".log"), expected);

    const std::vector<float> samples = read_samples(base_ + ".raw");
    EXPECT_GT(loudest(samples), kToneLevel * 0.9f) << samples.size() << " samples";
    const std::vector<SoundRun> runs = sounding_runs(samples, kToneLevel / 2, 400);
    const auto longest = std::max_element(runs.begin(), runs.end(),
                                          [](auto& a, auto& b) { return a.length() < b.length(); });
    ASSERT_NE(longest, runs.end()) << "nothing audible back at 1x";
    EXPECT_GE(longest->length(), kCrashToneSamples);
}

}  // namespace

}  // namespace garvok
