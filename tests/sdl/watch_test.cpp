// garvok --watch in the real window under Xvfb, watching the recordings this version made
// (tests/programs/garvok/recordings): its --log is exactly garvok-replay's log of the window's,
// the page's and the terminal's recordings, at their own pace, and of the window's at 2x (the
// right arrow typed with xdotool at the start), which ends in well under the wall time of 1x; the
// window's title says the speed; --record while watching writes a recording that garvok-replay
// replays to the same log; Enter takes over; and a monochrome line starts the machine on the
// monochrome display.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/watch_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string& kRecording = kCrashesRecording;

using Watch = WatchSession;

// The recording ends by itself at 6.8 s: the game ends after the verdict's key.
TEST_F(Watch, LogsTheReplayRunnersLogAtItsPaceAndTwiceAsFast) {
    const std::string expected = replay_log(kRecording, base_ + ".replay");
    ASSERT_NE(expected.find(" exit 0\n"), std::string::npos) << expected;

    const auto start = Clock::now();
    const auto garvok = start_watching({"--record", base_ + ".script"});
    ASSERT_FALSE(watching_window().empty()) << garvok->standard_error();
    EXPECT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    const auto at_its_pace = Clock::now() - start;
    EXPECT_EQ(read_text(base_ + ".log"), expected) << "at 1x";
    // The whole session, recorded again while watching, replays the same.
    const std::string again = read_text(base_ + ".script");
    EXPECT_EQ(replay_log(base_ + ".script", base_ + ".replay"), expected) << again;

    const auto fast_start = Clock::now();
    const auto fast = start_watching({});
    const std::string window = watching_window();
    ASSERT_FALSE(window.empty()) << fast->standard_error();
    x_.run("xdotool windowfocus " + window + " key Right");
    std::string title;
    for (int i = 0; i < 100 && title.find("at 2x") == std::string::npos; ++i) {
        title = x_.run("xdotool getwindowname " + window + " 2>/dev/null");
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(title.find("at 2x"), std::string::npos) << title;
    EXPECT_EQ(fast->wait_exit(60s), 0) << fast->standard_error();
    const auto twice_as_fast = Clock::now() - fast_start;
    EXPECT_EQ(read_text(base_ + ".log"), expected) << "at 2x";
    EXPECT_LT(std::chrono::duration<double>(twice_as_fast).count(),
              0.8 * std::chrono::duration<double>(at_its_pace).count());
}

// The other hosts' recordings, watched in the window at their pace, log what garvok-replay logs:
// the page's, ended by the key after its verdict, and the terminal's, ended by its stop line.
TEST_F(Watch, LogsTheReplayRunnersLogOfTheOtherHostsRecordings) {
    for (const char* name : {"page-crash-verdict", "terminal-verdict-stop"}) {
        SCOPED_TRACE(name);
        const std::string expected = replay_log(recording(name), base_ + ".replay");
        ASSERT_NE(expected.find(" start\n"), std::string::npos) << expected;
        const auto garvok = start_watching({}, recording(name));
        EXPECT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
        EXPECT_EQ(read_text(base_ + ".log"), expected);
    }
}

// Enter takes over: the recording's later keys are dropped, the player's keys drive the game as
// in play (a lane change, ESC for the verdict, a key to leave it), the title is the game's own
// again, and the whole session, recorded while watching, replays to the same end.
TEST_F(Watch, EnterTakesOverAndThePlayersKeysDriveTheGame) {
    const auto garvok = start_watching({"--record", base_ + ".script"});
    const std::string window = watching_window();
    ASSERT_FALSE(window.empty()) << garvok->standard_error();
    x_.run("xdotool windowfocus " + window + " sleep 1 key Return");
    std::string title;
    for (int i = 0; i < 100 && title != "Garvok\n"; ++i) {
        title = x_.run("xdotool getwindowname " + window + " 2>/dev/null");
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(title, "Garvok\n");
    x_.run("xdotool key z sleep 0.3 key Escape");
    std::optional<int> status;
    for (int i = 0; i < 15 && !status; ++i) {
        x_.run("xdotool key q");
        status = garvok->wait_exit(1s);
    }
    ASSERT_EQ(status, 0) << garvok->standard_error();
    const std::string logged = read_text(base_ + ".log");
    EXPECT_NE(logged.find(" key z\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find(" key q\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("5174.140 key esc"), std::string::npos)
        << "the recording's later key reached the game:\n"
        << logged;
    EXPECT_EQ(replay_log(base_ + ".script", base_ + ".replay"), logged);
}

// A recording's monochrome line starts the machine on a monochrome display, whatever the window's
// options: the game warns, and the space bar leaves it, as in the replay runner.
TEST_F(Watch, AMonochromeLineStartsOnTheMonochromeDisplay) {
    const std::string script = base_ + ".watched";
    std::ofstream(script) << "monochrome\nat 500 key space\nstop 3000\n";
    const std::string expected = replay_log(script, base_ + ".replay");
    ASSERT_EQ(expected, "0.000 start\n500.000 key space\n500.000 exit 0\n");
    const auto garvok = start_watching({}, script);
    EXPECT_EQ(garvok->wait_exit(30s), 0) << garvok->standard_error();
    EXPECT_EQ(read_text(base_ + ".log"), expected);
}

}  // namespace

}  // namespace garvok
