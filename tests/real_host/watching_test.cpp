// A recording watched on a real host: how long each wait of the program sleeps (to the next key,
// to the stop line when the wait would pass it), and where the player's keys go (the controls
// while the recording drives, the game once the player has taken over).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/session/recording/watching.h"

namespace garvok {

namespace {

// Checks how Watching steers a session that replays a recorded script. Each test parses a short
// script into a WatchedRecording and builds a Watching on it. The two share state, so keys
// delivered straight through the recording move Watching on as well, and the recording has to
// outlive it. Player keys go in through a PlayerKeys, and a KeysTaken in the game's place shows
// which of them got through. All times are passed in as numbers, so nothing here sleeps.
constexpr Nanoseconds kMs = kNanosecondsPerMillisecond;

// Stands in for the game's keyboard input and keeps the keys in arrival order, so an empty list
// proves that a control key was swallowed.
class KeysTaken final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back(key); }
    std::vector<Keystroke> keys;
};

// Takes an int so that character literals and key constants both fit. The code must lie in 0 to
// 255, since the cast would wrap 256 to 0.
Keystroke character(int code) {
    return Keystroke::character(static_cast<std::uint8_t>(code));
}

Keystroke extended(int code) {
    return Keystroke::extended(static_cast<std::uint8_t>(code));
}

// Times in the script text are milliseconds, so "at 100" is due at 100 * kMs.
WatchedRecording recording(const std::string& text) {
    return WatchedRecording(parse_replay_script(text));
}

TEST(Watching, AWaitSleepsToTheNextKeyOrToTheStopLineItWouldPass) {
    struct Case {
        std::string name;
        Nanoseconds delivered_by;  // keys delivered up to this time first; -1 none
        // No value means a wait for a key, with no time limit of its own.
        std::optional<Nanoseconds> deadline;
        std::optional<Nanoseconds> target;
        bool stops;
    };
    // The script has keys at 100 and 200 and a stop at 500. With both keys delivered, a wait to
    // 600 is cut to 500 and reports the stop, while one to exactly 500 ends normally.
    const std::vector<Case> cases = {
        {"until a key: the next key", -1, std::nullopt, 100 * kMs, false},
        {"a deadline before the next key", -1, 50 * kMs, 50 * kMs, false},
        {"a deadline after the next key", -1, 150 * kMs, 100 * kMs, false},
        {"until a key after the last: the stop", 200 * kMs, std::nullopt, 500 * kMs, true},
        {"a deadline past the stop", 200 * kMs, 600 * kMs, 500 * kMs, true},
        {"a deadline at the stop does not pass it", 200 * kMs, 500 * kMs, 500 * kMs, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedRecording watched = recording("at 100 key a\nat 200 key b\nstop 500\n");
        Watching watching(watched);
        KeysTaken taken;
        // Zero would be a real delivery time, so only a negative value skips the delivery.
        if (c.delivered_by >= 0) {
            watched.deliver_keys(c.delivered_by, taken);
        }
        bool stops = false;
        EXPECT_EQ(watching.wait_target(c.deadline, stops), c.target);
        EXPECT_EQ(stops, c.stops);
    }
}

TEST(Watching, ThePlayersKeysAreTheControlsUntilTheyTakeOver) {
    WatchedRecording watched = recording("at 100 key a\nstop 500\n");
    Watching watching(watched);
    KeysTaken game;
    {
        // The last argument says that this poll may take keys.
        Watching::PlayerKeys keys(watching, game, true);
        keys.key_down(character(pc_key::kSpace));
        keys.key_down(extended(pc_key::kRight));
        keys.key_down(extended(pc_key::kRight));
        keys.key_down(character('x'));  // does nothing
    }
    EXPECT_TRUE(game.keys.empty());
    // Three key presses changed the pace, yet they are told as a single change.
    EXPECT_TRUE(watching.take_pace_change());
    EXPECT_FALSE(watching.take_pace_change()) << "told once";
    EXPECT_TRUE(watching.pace().paused());
    // Two presses of Right double the speed twice, 1 to 2 to 4, and the pause leaves that factor
    // in place.
    EXPECT_EQ(watching.pace().factor(), 4);
    EXPECT_FALSE(watching.take_stop_request());
    {
        Watching::PlayerKeys keys(watching, game, true);
        // Enter is used up by the take-over itself. Where a key goes is decided key by key, so the
        // 'z' after it in the same poll already reaches the game.
        keys.key_down(character(pc_key::kEnter));
        keys.key_down(character('z'));
    }
    EXPECT_FALSE(watching.driving());
    // Asserted rather than expected, because the lines below index the first key.
    ASSERT_EQ(game.keys.size(), 1u) << "the key after Enter reached the game";
    EXPECT_EQ(game.keys[0].kind, Keystroke::Kind::Character);
    EXPECT_EQ(game.keys[0].code, 'z');
    EXPECT_TRUE(watching.take_hand_over());
    EXPECT_FALSE(watching.take_hand_over()) << "told once";
    // Taking over clears both the 4x speed and the pause set earlier.
    EXPECT_EQ(watching.pace().factor(), 1) << "the player plays at the game's own pace";
    EXPECT_FALSE(watching.pace().paused());
    // Once the player plays, a poll that may not take keys drops them, as in play.
    {
        Watching::PlayerKeys keys(watching, game, false);
        keys.key_down(character('y'));
    }
    EXPECT_EQ(game.keys.size(), 1u);
}

TEST(Watching, EscAsksToStopAndARecordingCutShortHandsOverAfterItsLastKey) {
    // Without a stop line, the recording's part ends with its last key, here at 100 ms.
    WatchedRecording watched = recording("at 100 key a\n");
    Watching watching(watched);
    KeysTaken game;
    EXPECT_FALSE(watching.take_hand_over());
    watched.deliver_keys(100 * kMs, game);
    EXPECT_TRUE(watching.take_hand_over());

    WatchedRecording stopped = recording("at 100 key a\nstop 900\n");
    Watching stopping(stopped);
    Watching::PlayerKeys keys(stopping, game, true);
    keys.key_down(character(pc_key::kEsc));
    EXPECT_TRUE(stopping.take_stop_request());
    EXPECT_FALSE(stopping.take_stop_request()) << "told once";
}

TEST(Watching, TheStatusChangesWithTheSecondAndThePace) {
    WatchedRecording watched = recording("at 100 key a\nstop 65000\n");
    Watching watching(watched);
    // Seconds are rounded down: 1500 ms shows as 0:01, and the stop at 65000 ms gives the length
    // 1:05. This call comes first because the checks below compare with the status it wrote.
    EXPECT_EQ(watching.status(1500 * kMs), "Watching 0:01 / 1:05 at 1x");
    EXPECT_FALSE(watching.status_changed(1999 * kMs));
    EXPECT_TRUE(watching.status_changed(2000 * kMs));
    EXPECT_EQ(watching.next_status_change(1500 * kMs), 2000 * kMs);
    KeysTaken game;
    Watching::PlayerKeys keys(watching, game, true);
    keys.key_down(character(pc_key::kSpace));
    // The time is still within the second last shown, but the pause alone changes the line.
    EXPECT_TRUE(watching.status_changed(1500 * kMs));
    EXPECT_EQ(watching.status(1500 * kMs), "Watching 0:01 / 1:05, paused");
}

TEST(Watching, ASessionStartedAfreshKeepsThePlayersPaceUntilTheRecordingHandsOver) {
    WatchPace fast;
    fast.faster();
    fast.faster();
    WatchedRecording watched = recording("at 100 key a\n");
    // The pace chosen earlier is passed in, so watching begins at 4x instead of 1x.
    Watching watching(watched, fast);
    EXPECT_EQ(watching.pace().factor(), 4);
    // The length runs to the last key at 100 ms, which rounds down to 0:00.
    EXPECT_EQ(watching.status(0), "Watching 0:00 / 0:00 at 4x");
    KeysTaken game;
    watched.deliver_keys(100 * kMs, game);
    EXPECT_TRUE(watching.take_hand_over());
    EXPECT_EQ(watching.pace().factor(), 1) << "the player plays at the game's own pace";
    // The factor fell from 4 to 1, but a caller hears of it only through take_hand_over.
    EXPECT_FALSE(watching.take_pace_change()) << "a hand-over is told as itself";
}

TEST(Watching, AWaitWakesAtItsTargetOrWhenTheStatusMovesOn) {
    WatchedRecording watched = recording("at 100 key a\nstop 65000\n");
    const Watching watching(watched);
    // The second argument is the present time. At 1500 ms the status next changes at 2000 ms, and
    // the earlier of that and the target wins: a target of 1700 stays, one of 2500 becomes 2000.
    EXPECT_EQ(watching.wake_at(std::nullopt, 1500 * kMs), 2000 * kMs) << "a wait for a key";
    EXPECT_EQ(watching.wake_at(1700 * kMs, 1500 * kMs), 1700 * kMs);
    EXPECT_EQ(watching.wake_at(2500 * kMs, 1500 * kMs), 2000 * kMs);
}

TEST(Watching, AWatchedMachineStartsAsTheRecordingSaysAndAnotherAsTheHostSays) {
    WatchedRecording colour = recording("clock 09:15:30.250000\nat 100 key a\n");
    WatchedRecording monochrome = recording("monochrome\nat 100 key a\n");
    const Nanoseconds host_time = 8 * 3600 * kNanosecondsPerSecond;
    // 9:15:30.25 is 33330 seconds plus 250 ms after midnight.
    const Nanoseconds recorded_time = (9 * 3600 + 15 * 60 + 30) * kNanosecondsPerSecond + 250 * kMs;
    struct Case {
        const char* name;
        const WatchedRecording* watched;
        bool asked_monochrome;
        Nanoseconds time_of_day;
        bool monochrome;
    };
    // A watched recording overrides the host on both points. The colour one ignores the request
    // for monochrome, and the monochrome one, having no clock line, starts at midnight and not at
    // the host's 8:00.
    const Case cases[] = {
        {"nothing watched, colour", nullptr, false, host_time, false},
        {"nothing watched, monochrome asked", nullptr, true, host_time, true},
        {"a colour recording over a monochrome terminal", &colour, true, recorded_time, false},
        {"a monochrome recording", &monochrome, false, 0, true},
    };
    for (const Case& c : cases) {
        const MachineStart start = machine_start(c.watched, host_time, c.asked_monochrome);
        EXPECT_EQ(start.time_of_day, c.time_of_day) << c.name;
        EXPECT_EQ(start.monochrome, c.monochrome) << c.name;
    }
}

}  // namespace

}  // namespace garvok
