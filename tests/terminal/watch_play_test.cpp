// garvok --terminal --watch for real, in 320 x 100 panes of tmux servers of their own, watching
// the recordings this version made in the window, the terminal and the page
// (tests/programs/garvok/recordings): the pane shows, while the verdict holds still, exactly the
// replay runner's screen at that moment, and the --log is the replay runner's; the terminal's
// title says that a recording plays; ESC stops watching with status 0; the space bar holds the
// picture while the recording would have moved on; Enter takes over, and a recording cut short
// hands over by itself after its last key; a recording piped in leaves the keys to the terminal;
// stopped for the shell (SIGTSTP), the shell has its own title back, and fg shows the status.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/replay_runs.h"
#include "tests/support/shell_text.h"
#include "tests/terminal/colour_terminal.h"
#include "tests/terminal/pane_cells.h"
#include "tests/terminal/png_pixels.h"
#include "tests/terminal/test_scratch.h"
#include "tests/terminal/tmux_pane.h"

namespace garvok::test {
namespace {

using namespace std::chrono_literals;

// Sanitizer builds start and draw slowly; a screen that is right comes long before this.
constexpr auto kPatience = 20s;

std::string recording(const std::string& name) {
    return std::string(GARVOK_SOURCE_DIR) + "/tests/programs/garvok/recordings/" + name + ".script";
}

std::vector<std::string> garvok_watching(const std::string& script,
                                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> command = {GARVOK_EXECUTABLE, "--terminal", "--watch", script};
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

int run_command(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The replay runner's log of a script, and its screen at `screen_at` ms if asked (written to
// `png`).
std::string replay_log(const std::filesystem::path& dir, const std::string& script,
                       std::optional<int> screen_at = std::nullopt, const std::string& png = "") {
    std::string text = read_file(script);
    if (screen_at) {
        text += "at " + std::to_string(*screen_at) + " screen " + png + "\n";
    }
    const std::string input = (dir / "replayed.script").string();
    std::ofstream(input) << text;
    const std::string out = (dir / "replayed.log").string();
    run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(input) + " > " +
                shell_quoted(out));
    return read_file(out);
}

std::string pane_title(const TmuxPane& pane) {
    std::string title = pane.tmux({"display-message", "-p", "#{pane_title}"});
    while (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

// Waits until the pane's title holds `part` (or, `holds` false, no longer holds it).
bool wait_for_title(const TmuxPane& pane, const std::string& part, std::string& last,
                    bool holds = true) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < give_up) {
        last = pane_title(pane);
        if ((last.find(part) != std::string::npos) == holds) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::optional<int> wait_for_exit(const TmuxPane& pane) {
    PaneState state;
    if (!pane.wait_for_state([](const PaneState& s) { return s.ended(); }, kPatience, state)) {
        return std::nullopt;
    }
    return state.dead_status;
}

// Each host's recording, watched in the terminal: its verdict holds still from a moment until
// the key that ends the program or the stop line, and there the pane shows the replay runner's
// screen pixel for pixel; the title says a recording plays, for how long; the program ends with
// status 0 and the replay runner's log.
struct WatchedVerdict {
    std::string recording;
    int verdict_at;      // ms, while the verdict holds still
    std::string length;  // as the title says it
};

void PrintTo(const WatchedVerdict& watched, std::ostream* out) {
    *out << watched.recording;
}

class TerminalWatchesARecording : public testing::TestWithParam<WatchedVerdict> {};

TEST_P(TerminalWatchesARecording, ShowsTheReplayRunnersScreenAndLogsItsLog) {
    const WatchedVerdict& watched = GetParam();
    const TestScratch dir("terminal-watch");
    const std::string script = recording(watched.recording);
    const std::string png = dir / "verdict.png";
    const std::string expected_log = replay_log(dir.path(), script, watched.verdict_at, png);
    const std::vector<std::uint32_t> verdict = png_pixels(png);
    ASSERT_EQ(verdict.size(), 320u * 200u);
    std::string expected_without_screen;
    std::istringstream lines(expected_log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" screen ") == std::string::npos) {
            expected_without_screen += line + "\n";
        }
    }
    const std::string log = dir / "watch.log";
    TmuxPane pane(320, 100, garvok_watching(script, {"--log", log}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    std::string title;
    EXPECT_TRUE(wait_for_title(pane, "Watching 0:0", title)) << title;
    EXPECT_NE(title.find(" / " + watched.length + " at 1x"), std::string::npos) << title;
    std::string capture;
    std::string problem;
    const bool shown = pane.wait_for_capture(
        [&](const std::string& text) {
            const auto pixels = half_block_pixels(decode_capture(text, 320), problem);
            return pixels && *pixels == verdict;
        },
        kPatience, capture);
    EXPECT_TRUE(shown) << "the verdict never showed as the replay runner's screen; " << problem;
    EXPECT_EQ(wait_for_exit(pane), 0);
    EXPECT_EQ(read_file(log), expected_without_screen);
}

// GoogleTest names may not hold "-".
std::string watched_name(const testing::TestParamInfo<WatchedVerdict>& param) {
    std::string name = param.param.recording;
    std::erase(name, '-');
    return name;
}

// The terminal's own (its stop line at 7.96 s), the page's and the window's (each ended by a
// key after the verdict, at 7.03 s and 6.79 s).
INSTANTIATE_TEST_SUITE_P(EveryHosts, TerminalWatchesARecording,
                         testing::Values(WatchedVerdict{"terminal-verdict-stop", 7000, "0:07"},
                                         WatchedVerdict{"page-crash-verdict", 6500, "0:07"},
                                         WatchedVerdict{"window-crashes-verdict", 6500, "0:06"}),
                         watched_name);

// ESC stops watching at once, with status 0, the log ending with the stop; the player's key
// never reached the game, and the session recorded while watching replays to the same stop. The
// recording's warning (a screen after the stop) is said once the terminal is given back, on the
// shell's screen, not drawn over by the picture.
TEST(TerminalWatch, EscStopsWatching) {
    const TestScratch dir("terminal-watch");
    const std::string script = dir / "with-warning.script";
    std::ofstream(script) << read_file(recording("window-crashes-verdict"))
                          << "at 4000000 screen never.png\n";
    const std::string log = dir / "watch.log";
    const std::string again = dir / "again.script";
    // The shell says garvok's status, then waits for a line, so that its screen can be read.
    const std::vector<std::string> command = {
        "sh",
        "-c",
        "\"$@\"; s=$?; printf 'garvok-status=%d\\n' \"$s\"; read reply; exit \"$s\"",
        "sh",
        GARVOK_EXECUTABLE,
        "--terminal",
        "--watch",
        script,
        "--log",
        log,
        "--record",
        again};
    TmuxPane pane(320, 100, command, colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    std::string title;
    ASSERT_TRUE(wait_for_title(pane, "Watching 0:01", title)) << title;
    pane.send_keys({"Escape"});
    std::string shell_screen;
    EXPECT_TRUE(pane.wait_for_capture(
        [](const std::string& text) { return text.find("garvok-status=") != std::string::npos; },
        kPatience, shell_screen))
        << shell_screen;
    pane.send_keys({"Enter"});
    EXPECT_EQ(wait_for_exit(pane), 0);
    const std::string logged = read_file(log);
    ASSERT_FALSE(logged.empty());
    const std::string last_line = logged.substr(logged.rfind('\n', logged.size() - 2) + 1);
    EXPECT_NE(last_line.find(" stop\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find(" key esc"), std::string::npos) << "ESC reached the game:\n" << logged;
    EXPECT_EQ(logged.find(" exit "), std::string::npos) << logged;
    const std::string out = dir / "again.log";
    EXPECT_EQ(run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(again) + " > " +
                          shell_quoted(out)),
              3);
    EXPECT_EQ(read_file(out), logged);
    const PaneCells screen = decode_capture(shell_screen, 320);
    std::vector<std::string> rows;
    for (int row = 0; row < screen.height(); ++row) {
        std::string text = screen.text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) {
            rows.push_back(text);
        }
    }
    const std::vector<std::string> expected = {
        "garvok: " + script +
            ":11: warning: after the default stop at one hour, never written: at 4000000 "
            "screen never.png",
        "garvok-status=0"};
    EXPECT_EQ(rows, expected) << shell_screen;
}

// A recording piped in on standard input ('-') leaves the keys to the terminal: ESC typed in the
// pane stops watching.
TEST(TerminalWatch, ARecordingOnStandardInputLeavesTheKeysToTheTerminal) {
    const TestScratch dir("terminal-watch");
    const std::string log = dir / "watch.log";
    std::vector<std::string> command = {"sh",
                                        "-c",
                                        "cat \"$1\" | \"$2\" --terminal --watch - --log \"$3\"",
                                        "sh",
                                        recording("window-crashes-verdict"),
                                        GARVOK_EXECUTABLE,
                                        log};
    TmuxPane pane(320, 100, command, colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    std::string title;
    ASSERT_TRUE(wait_for_title(pane, "Watching 0:01", title)) << title;
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_exit(pane), 0);
    EXPECT_NE(read_file(log).find(" stop\n"), std::string::npos) << read_file(log);
}

// Paused, the picture holds still for a second in the middle of the match, and the title says
// so; going on, it moves again.
TEST(TerminalWatch, SpacePausesThePictureAndGoesOn) {
    TmuxPane pane(320, 100, garvok_watching(recording("watched-driver-point")), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    std::string title;
    ASSERT_TRUE(wait_for_title(pane, "Watching 0:03", title)) << title;
    pane.send_keys({"Space"});
    ASSERT_TRUE(wait_for_title(pane, "paused", title)) << title;
    // An update on its way when the pause came goes out whole first: the picture has settled
    // once two captures a moment apart agree (in play the road moves at every frame).
    std::string first = pane.capture();
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(300ms);
        const std::string next = pane.capture();
        if (next == first) {
            break;
        }
        first = next;
    }
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(pane.capture(), first) << "the picture moved while paused";
    EXPECT_NE(pane_title(pane).find("paused"), std::string::npos);
    pane.send_keys({"Space"});
    std::string moved;
    EXPECT_TRUE(pane.wait_for_capture([&](const std::string& text) { return text != first; },
                                      kPatience, moved))
        << "the picture did not go on";
    EXPECT_TRUE(wait_for_title(pane, "at 1x", title)) << title;
    // ESC while paused (a lone ESC, told from a key's sequence by the time that follows it,
    // which runs on while the game's stands still) stops watching.
    pane.send_keys({"Space"});
    ASSERT_TRUE(wait_for_title(pane, "paused", title)) << title;
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_exit(pane), 0);
}

// Enter takes over: the recording's later keys are dropped, the player's keys drive the game
// (a lane change, ESC for the verdict, a key to leave it), and the title is the terminal's own
// again. A recording cut short (its stop line taken out) hands over by itself after its last
// key, ESC: the verdict then waits for the player's key.
TEST(TerminalWatch, EnterTakesOverAndARecordingCutShortHandsOverByItself) {
    const TestScratch dir("terminal-watch");
    const std::string recorded = read_file(recording("terminal-verdict-stop"));
    const std::string cut_short = dir / "cut-short.script";
    std::ofstream(cut_short) << recorded.substr(0, recorded.find("stop "));
    struct Case {
        std::string name;
        std::string script;
        bool take_over;
    };
    for (const Case& c : {Case{"Enter", recording("window-crashes-verdict"), true},
                          Case{"cut short", cut_short, false}}) {
        SCOPED_TRACE(c.name);
        const std::string log = dir / "watch.log";
        const std::string again = dir / "again.script";
        TmuxPane pane(320, 100, garvok_watching(c.script, {"--log", log, "--record", again}),
                      colour_terminal());
        ASSERT_EQ(pane.failure(), "");
        std::string title;
        ASSERT_TRUE(wait_for_title(pane, c.take_over ? "Watching 0:01" : "Watching 0:04", title))
            << title;
        if (c.take_over) {
            pane.send_keys({"Enter"});
            EXPECT_TRUE(wait_for_title(pane, "Watching", title, false)) << title;
            pane.send_keys({"z"});
            std::this_thread::sleep_for(300ms);
            pane.send_keys({"Escape"});
        } else {
            // After its last key, ESC at 5.48 s, the recording has handed over.
            EXPECT_TRUE(wait_for_title(pane, "Watching", title, false)) << title;
        }
        // The verdict comes after any crash going on; keep pressing until the program ends.
        std::optional<int> status;
        for (int i = 0; i < 20 && !status; ++i) {
            std::this_thread::sleep_for(500ms);
            pane.send_keys({"q"});
            PaneState state;
            if (pane.wait_for_state([](const PaneState& s) { return s.ended(); }, 500ms, state)) {
                status = state.dead_status;
            }
        }
        EXPECT_EQ(status, 0);
        const std::string logged = read_file(log);
        EXPECT_NE(logged.find(" key q\n"), std::string::npos) << logged;
        EXPECT_NE(logged.find(" exit 0\n"), std::string::npos) << logged;
        if (c.take_over) {
            EXPECT_NE(logged.find(" key z\n"), std::string::npos) << logged;
            EXPECT_EQ(logged.find("5174.140 key esc"), std::string::npos)
                << "the recording's later key reached the game:\n"
                << logged;
        }
        // The whole session, watched and played, replays to the same end.
        const std::string out = dir / "again.log";
        EXPECT_EQ(run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(again) + " > " +
                              shell_quoted(out)),
                  0);
        EXPECT_EQ(read_file(out), logged);
    }
}

// Stopped for the shell (SIGTSTP, as Ctrl+Z sends it) while watching, garvok gives the shell its
// own title back; fg, and the title says that the recording plays again; ESC stops watching and
// the title is the shell's once more. An interactive shell with job control runs garvok in the
// pane, having set its own title.
TEST(TerminalWatch, StoppedForTheShellTheShellHasItsTitleBackAndFgShowsTheStatusAgain) {
    const std::string shell_title = "garvok-test-shell";
    const std::vector<std::string> command = {
        "sh", "-c", "printf '\\033]2;%s\\007' \"$1\"; exec bash --norc --noprofile -i", "sh",
        shell_title};
    std::vector<std::string> environment = colour_terminal();
    environment.push_back("PS1=$ ");
    TmuxPane pane(320, 100, command, environment);
    ASSERT_EQ(pane.failure(), "");
    std::string title;
    ASSERT_TRUE(wait_for_title(pane, shell_title, title)) << title;
    const std::string typed = shell_quoted(GARVOK_EXECUTABLE) + " --terminal --watch " +
                              shell_quoted(recording("watched-driver-point"));
    pane.send_literal(typed);
    pane.send_keys({"Enter"});
    ASSERT_TRUE(wait_for_title(pane, "Watching 0:01", title)) << title;
    const std::vector<pid_t> children = child_processes(pane.state().pid);
    ASSERT_EQ(children.size(), 1u);
    const pid_t garvok = children.front();
    ASSERT_EQ(kill(garvok, SIGTSTP), 0);
    std::string shell_screen;
    EXPECT_TRUE(pane.wait_for_capture(
        [](const std::string& text) { return text.find("Stopped") != std::string::npos; },
        kPatience, shell_screen))
        << shell_screen;
    EXPECT_EQ(process_state(garvok), std::optional<char>('T'));
    EXPECT_TRUE(wait_for_title(pane, "Watching", title, false)) << title;
    EXPECT_EQ(title, shell_title);
    pane.send_literal("fg");
    pane.send_keys({"Enter"});
    EXPECT_TRUE(wait_for_title(pane, "Watching 0:0", title)) << title;
    pane.send_keys({"Escape"});
    EXPECT_TRUE(wait_for_title(pane, "Watching", title, false)) << title;
    EXPECT_EQ(title, shell_title);
    PaneState state;
    EXPECT_TRUE(pane.wait_for_state([&](const PaneState&) { return !process_running(garvok); },
                                    kPatience, state))
        << "garvok runs on";
}

// Where the terminal leaves rows free below the picture, the status line shows in the first of
// them too, for a terminal that shows no title; ESC stops watching and the program ends.
TEST(TerminalWatch, ARowFreeBelowThePictureShowsTheStatus) {
    TmuxPane pane(100, 34, garvok_watching(recording("watched-driver-point")), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    std::string capture;
    int status_row = -1;
    EXPECT_TRUE(pane.wait_for_capture(
        [&](const std::string& text) {
            const PaneCells cells = decode_capture(text, 100);
            for (int row = 0; row < cells.height(); ++row) {
                if (cells.text(row).find("Watching 0:01 / 0:19 at 1x") != std::string::npos) {
                    status_row = row;
                    return true;
                }
            }
            return false;
        },
        kPatience, capture))
        << capture;
    // Below the picture, not over it: the last rows of the pane.
    EXPECT_GT(status_row, 25);
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_exit(pane), 0);
}

}  // namespace
}  // namespace garvok::test
