// A recording watched on a real host: how long each wait of the program sleeps (to the next key,
// to the stop line when the wait would pass it), and where the player's keys go (the controls
// while the recording drives, the game once the player has taken over).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/session/recording/watching.h"
#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

constexpr Nanoseconds kMs = kNanosecondsPerMillisecond;

class KeysTaken final : public InputSink {
public:
    void key_down(const KeyDown& key) override { keys.push_back(key); }
    std::vector<KeyDown> keys;
};

KeyDown character(int code) {
    return KeyDown::character(static_cast<std::uint8_t>(code));
}

KeyDown extended(int code) {
    return KeyDown::extended(static_cast<std::uint8_t>(code));
}

WatchedRecording recording(const std::string& text) {
    return WatchedRecording(parse_replay_script(text));
}

TEST(Watching, AWaitSleepsToTheNextKeyOrToTheStopLineItWouldPass) {
    struct Case {
        std::string name;
        Nanoseconds delivered_by;  // keys delivered up to this time first; -1 none
        std::optional<Nanoseconds> deadline;
        std::optional<Nanoseconds> target;
        bool stops;
    };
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
        Watching::PlayerKeys keys(watching, game, true);
        keys.key_down(character(pc_key::kSpace));
        keys.key_down(extended(pc_key::kRight));
        keys.key_down(extended(pc_key::kRight));
        keys.key_down(character('x'));  // does nothing
    }
    EXPECT_TRUE(game.keys.empty());
    EXPECT_TRUE(watching.take_pace_change());
    EXPECT_FALSE(watching.take_pace_change()) << "told once";
    EXPECT_TRUE(watching.pace().paused());
    EXPECT_EQ(watching.pace().factor(), 4);
    EXPECT_FALSE(watching.take_stop_request());
    {
        Watching::PlayerKeys keys(watching, game, true);
        keys.key_down(character(pc_key::kEnter));
        keys.key_down(character('z'));
    }
    EXPECT_FALSE(watching.driving());
    ASSERT_EQ(game.keys.size(), 1u) << "the key after Enter reached the game";
    EXPECT_EQ(game.keys[0].kind, KeyDown::Kind::Character);
    EXPECT_EQ(game.keys[0].code, 'z');
    EXPECT_TRUE(watching.take_hand_over());
    EXPECT_FALSE(watching.take_hand_over()) << "told once";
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
    EXPECT_EQ(watching.status(1500 * kMs), "Watching 0:01 / 1:05 at 1x");
    EXPECT_FALSE(watching.status_changed(1999 * kMs));
    EXPECT_TRUE(watching.status_changed(2000 * kMs));
    EXPECT_EQ(watching.next_status_change(1500 * kMs), 2000 * kMs);
    KeysTaken game;
    Watching::PlayerKeys keys(watching, game, true);
    keys.key_down(character(pc_key::kSpace));
    EXPECT_TRUE(watching.status_changed(1500 * kMs));
    EXPECT_EQ(watching.status(1500 * kMs), "Watching 0:01 / 1:05, paused");
}

}  // namespace

}  // namespace garvok
