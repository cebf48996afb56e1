// A recording being watched: its keys at their own times, the waits they cut short, its stop,
// the hand-over to the player, and the player's controls and the line that shows them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/session/recording/watch_controls.h"
#include "platform/session/recording/watched_recording.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

namespace {

constexpr Nanoseconds kMs = 1'000'000;

struct Delivered {
    Nanoseconds at;
    Keystroke key;
    bool operator==(const Delivered& other) const {
        return at == other.at && key.kind == other.key.kind && key.code == other.key.code;
    }
};

class KeyList final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back({now, key}); }
    Nanoseconds now = 0;
    std::vector<Delivered> keys;
};

WatchedRecording watched(const std::string& text) {
    return WatchedRecording(parse_replay_script(text, "recording.txt"));
}

// Runs the waits a program makes, each to `deadline`, as a host does while watching: the wait
// ends at the earlier of its deadline and the next key, and the poll after it takes what is due.
std::vector<Delivered> watch_waits(WatchedRecording& recording,
                                   const std::vector<std::optional<Nanoseconds>>& deadlines,
                                   std::vector<Nanoseconds>* ends = nullptr) {
    KeyList sink;
    for (const std::optional<Nanoseconds>& deadline : deadlines) {
        const std::optional<Nanoseconds> until = recording.wait_deadline(deadline);
        if (!until) {
            break;  // nothing would end the wait: the player's turn
        }
        sink.now = *until;
        if (ends != nullptr) {
            ends->push_back(*until);
        }
        recording.deliver_keys(sink.now, sink);
    }
    return sink.keys;
}

}  // namespace

TEST(WatchedRecording, KeysComeAtTheirOwnTimesAndCutTheWaitsBeforeThemShort) {
    WatchedRecording recording = watched(
        "# A session of garvok 2.1.0: replay it with garvok-replay.\n"
        "clock 12:34:56.789012\n"
        "monochrome\n"
        "at 812.5 key space\n"
        "at 900 screen shot.png\n"
        "at 1000 key A\n"
        "at 1000 key down\n"
        "stop 5000\n");
    EXPECT_EQ(recording.time_of_day(), ((12 * 60 + 34) * 60 + 56) * 1'000'000'000LL + 789'012'000);
    EXPECT_TRUE(recording.monochrome());
    EXPECT_EQ(recording.length(), 5000 * kMs);

    std::vector<Nanoseconds> ends;
    // The title waits for a key; then a wait of 100 ms, one to 2000 ms, and one for a key.
    const std::vector<Delivered> keys =
        watch_waits(recording, {std::nullopt, 912'500'000, 2000 * kMs, std::nullopt}, &ends);
    // The screen line is no key and ends no wait; the last wait has nothing left to end it but
    // the stop, which the host meets through stops_before.
    EXPECT_EQ(ends, (std::vector<Nanoseconds>{812'500'000, 912'500'000, 1000 * kMs}));
    const std::vector<Delivered> expected = {
        {812'500'000, Keystroke::character(pc_key::kSpace)},
        {1000 * kMs, Keystroke::modifier(42)},  // the capital letter's Shift, then the letter
        {1000 * kMs, Keystroke::character('A')},
        {1000 * kMs, Keystroke::extended(pc_key::kDown)},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(recording.driving()) << "a recording with a stop line drives until its stop";
    EXPECT_EQ(recording.wait_deadline(std::nullopt), std::nullopt);
    EXPECT_EQ(recording.stop(), 5000 * kMs);
    EXPECT_FALSE(recording.stops_before(5000 * kMs)) << "a wait to the stop itself still ends";
    EXPECT_TRUE(recording.stops_before(5000 * kMs + 1));
}

TEST(WatchedRecording, ARecordingCutShortHandsOverAfterItsLastKey) {
    WatchedRecording recording = watched("clock 08:00:00.00\nat 10 key space\nat 20 key x\n");
    EXPECT_EQ(recording.length(), 20 * kMs);
    EXPECT_EQ(recording.stop(), std::nullopt) << "the replay runner's default hour is no stop";
    KeyList sink;
    recording.deliver_keys(15 * kMs, sink);
    EXPECT_EQ(sink.keys.size(), 1u);
    EXPECT_TRUE(recording.driving());
    recording.deliver_keys(20 * kMs, sink);
    EXPECT_EQ(sink.keys.size(), 2u);
    EXPECT_FALSE(recording.driving()) << "after the last key the player drives";
    EXPECT_EQ(recording.wait_deadline(50 * kMs), 50 * kMs);
}

TEST(WatchedRecording, TakingOverDropsTheLaterKeysAndTheStop) {
    WatchedRecording recording = watched("at 10 key space\nat 20 key x\nstop 30\n");
    KeyList sink;
    recording.deliver_keys(10 * kMs, sink);
    recording.take_over();
    EXPECT_FALSE(recording.driving());
    EXPECT_EQ(recording.wait_deadline(std::nullopt), std::nullopt);
    EXPECT_EQ(recording.wait_deadline(25 * kMs), 25 * kMs);
    recording.deliver_keys(100 * kMs, sink);
    EXPECT_EQ(sink.keys.size(), 1u);
    EXPECT_EQ(recording.stop(), std::nullopt);
    EXPECT_FALSE(recording.stops_before(100 * kMs));
}

TEST(WatchedRecording, AScriptWithoutKeysLeavesThePlayerToDriveAtOnce) {
    WatchedRecording recording = watched("clock 08:00:00.00\nat 50 dump a.txt\n");
    EXPECT_FALSE(recording.driving());
    EXPECT_EQ(recording.length(), 50 * kMs);
}

TEST(WatchControls, ThePlayersKeysAskForTheseAndNothingElse) {
    const struct {
        Keystroke key;
        WatchRequest request;
    } cases[] = {
        {Keystroke::character(pc_key::kEsc), WatchRequest::Stop},
        {Keystroke::character(pc_key::kSpace), WatchRequest::Pause},
        {Keystroke::character(pc_key::kEnter), WatchRequest::TakeOver},
        {Keystroke::extended(pc_key::kRight), WatchRequest::Faster},
        {Keystroke::extended(pc_key::kLeft), WatchRequest::Slower},
        {Keystroke::character('q'), WatchRequest::None},
        {Keystroke::character(pc_key::kRight), WatchRequest::None},  // code 77 is 'M', no arrow
        {Keystroke::extended(pc_key::kUp), WatchRequest::None},
        {Keystroke::modifier(42), WatchRequest::None},
        {Keystroke::break_key(), WatchRequest::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(watch_request(c.key), c.request)
            << "kind " << static_cast<int>(c.key.kind) << " code " << int{c.key.code};
    }
}

TEST(WatchControls, TheSpeedDoublesToEightAndHalvesBackToOne) {
    WatchPace pace;
    std::vector<int> factors;
    while (pace.faster()) {
        factors.push_back(pace.factor());
    }
    EXPECT_EQ(factors, (std::vector<int>{2, 4, 8}));
    EXPECT_TRUE(pace.silent());
    while (pace.slower()) {
        factors.push_back(pace.factor());
    }
    EXPECT_EQ(factors, (std::vector<int>{2, 4, 8, 4, 2, 1}));
    EXPECT_FALSE(pace.silent());
    EXPECT_FALSE(pace.slower());
}

TEST(WatchControls, TheStatusShowsTimeLengthAndPace) {
    WatchPace pace;
    WatchStatus status;
    EXPECT_EQ(status.write(65'999 * kMs, 200 * 1000 * kMs, pace), "Watching 1:05 / 3:20 at 1x");
    pace.faster();
    EXPECT_EQ(status.write(0, 59'999 * kMs, pace), "Watching 0:00 / 0:59 at 2x");
    pace.toggle_pause();
    EXPECT_EQ(status.write(3'600'000 * kMs, 7'200'000 * kMs, pace),
              "Watching 60:00 / 120:00, paused");
}

}  // namespace garvok
