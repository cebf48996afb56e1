// The player's controls while garvok --watch plays a recording in the real window under Xvfb:
// the space bar pauses, the game's time standing still (nothing logged, the picture unchanged)
// while the wall clock moves on, and goes on to the replay runner's log; ESC while paused stops
// watching with status 0, the session recorded to that stop; the right arrow three times
// watches at 8x, to the same log.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

#include "tests/sdl/watch_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
class WatchControls : public WatchSession {
protected:
    // The whole screen of the X server (there is no window manager, so no title bar in it).
    std::string root_picture() const { return x_.run("import -window root -depth 8 rgb:-"); }

    // The watching window once it shows the recording at one second or more, then paused with
    // the space bar: its title says so.
    std::string paused_after_a_second(ChildProcess& garvok) {
        const std::string window = watching_window();
        EXPECT_FALSE(window.empty()) << garvok.standard_error();
        if (window.empty()) {
            return {};
        }
        std::string title = title_of(window);
        for (int i = 0; i < 500 && shown_seconds(title) < 1; ++i) {
            std::this_thread::sleep_for(10ms);
            title = title_of(window);
        }
        EXPECT_GE(shown_seconds(title), 1) << title;
        type(window, "space");
        title = title_once(window, ", paused");
        EXPECT_NE(title.find(", paused"), std::string::npos) << title;
        return window;
    }
};

// Whether an 8-bit RGB picture is all one colour.
bool all_one_colour(const std::string& rgb) {
    for (std::size_t at = 3; at + 2 < rgb.size(); at += 3) {
        if (rgb.compare(at, 3, rgb, 0, 3) != 0) {
            return false;
        }
    }
    return true;
}

// Paused at a second in, while clicks and crashes would be logged every 57 ms: for more than a
// second of the wall clock nothing is logged and the picture stays as it was; space again plays
// the recording on to its own end.
TEST_F(WatchControls, SpacePausesTheGamesTimeAndSpaceAgainPlaysOnToTheSameEnd) {
    const std::string expected = replay_log(kCrashesRecording, base_ + ".replay");
    const auto garvok = start_watching({});
    const std::string window = paused_after_a_second(*garvok);
    ASSERT_FALSE(window.empty());

    std::this_thread::sleep_for(200ms);  // the last frame before the pause shown
    const std::string logged_at_pause = read_text(base_ + ".log");
    const std::string picture_at_pause = root_picture();
    std::this_thread::sleep_for(1200ms);  // the wall clock moves on
    const std::string picture_later = root_picture();
    const std::string logged_later = read_text(base_ + ".log");

    EXPECT_NE(title_of(window).find(", paused"), std::string::npos);
    EXPECT_EQ(expected.rfind(logged_at_pause, 0), 0u) << logged_at_pause;
    EXPECT_NE(logged_at_pause.find(" key space\n"), std::string::npos) << logged_at_pause;
    EXPECT_EQ(logged_later, logged_at_pause) << "logged while paused";
    ASSERT_EQ(picture_at_pause.size(), std::size_t{1280} * 1024 * 3) << "no screenshot (import)";
    EXPECT_FALSE(all_one_colour(picture_at_pause)) << "the window shows nothing";
    EXPECT_TRUE(picture_later == picture_at_pause) << "the picture moved while paused";

    type(window, "space");
    const std::string title = title_once(window, " at 1x");
    EXPECT_NE(title.find(" at 1x"), std::string::npos) << title;
    EXPECT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    EXPECT_EQ(read_text(base_ + ".log"), expected);
}

// ESC while paused stops watching there: status 0, and the session recorded while watching
// replays to the same stop.
TEST_F(WatchControls, EscWhilePausedStopsWatchingAndTheRecordingReplaysToThatStop) {
    const std::string whole = replay_log(kCrashesRecording, base_ + ".replay");
    const auto garvok = start_watching({"--record", base_ + ".script"});
    const std::string window = paused_after_a_second(*garvok);
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(300ms);
    type(window, "Escape");
    ASSERT_EQ(garvok->wait_exit(30s), 0) << garvok->standard_error();

    const std::string logged = read_text(base_ + ".log");
    EXPECT_NE(logged, whole) << "watched to the end";
    EXPECT_TRUE(logged.ends_with(" stop\n")) << logged;
    EXPECT_EQ(logged.find(" key esc\n"), std::string::npos) << "ESC reached the game:\n" << logged;
    EXPECT_EQ(replay_log(base_ + ".script", base_ + ".replay"), logged)
        << read_text(base_ + ".script");
}

// The right arrow three times: 2x, 4x, then 8x, the fastest, to the same log.
TEST_F(WatchControls, TheRightArrowThreeTimesWatchesAtEightTimesToTheSameLog) {
    const std::string expected = replay_log(kCrashesRecording, base_ + ".replay");
    const auto garvok = start_watching({});
    const std::string window = watching_window();
    ASSERT_FALSE(window.empty()) << garvok->standard_error();
    type(window, "Right sleep 0.05 key Right sleep 0.05 key Right");
    const std::string title = title_once(window, " at 8x");
    EXPECT_NE(title.find(" at 8x"), std::string::npos) << title;
    EXPECT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    EXPECT_EQ(read_text(base_ + ".log"), expected);
}

}  // namespace

}  // namespace garvok
