// A session in the real window, recorded with --record and logged with --log, then replayed by
// garvok-replay: the replay must give the live session's log line for line (keys, tones, rests,
// the exit or the stop, at the same times). The keys come from xdotool at moments drawn from a
// seeded schedule, some within a frame of each other. A second session is minimised and shown
// again in the middle, under a window manager (openbox), and closed at the end.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/screen_layout.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct ScheduledKey {
    int after_ms;     // after the key before it
    std::string key;  // xdotool's name for it
};

// Lane changes by keys of every kind the window turns into keystrokes: letters, Shift with a
// letter (a code page 437 capital), Ctrl with a letter (a control code), a function key and an
// arrow (a scan code), digits and the space bar.
std::vector<ScheduledKey> draw_schedule(std::uint32_t seed, int count) {
    static const std::vector<std::string> kKeys = {"a",    "shift+a", "ctrl+b", "F1",
                                                   "Left", "3",       "space",  "x"};
    std::mt19937 random(seed);
    std::vector<ScheduledKey> schedule;
    for (int i = 0; i < count; ++i) {
        const bool within_a_frame = random() % 3 == 0;
        const int after = within_a_frame ? 5 + static_cast<int>(random() % 45)
                                         : 80 + static_cast<int>(random() % 320);
        schedule.push_back({after, kKeys[random() % kKeys.size()]});
    }
    return schedule;
}

std::string describe(std::uint32_t seed, const std::vector<ScheduledKey>& schedule) {
    std::string text = "schedule (seed " + std::to_string(seed) + "):";
    for (const ScheduledKey& key : schedule) {
        text += " +" + std::to_string(key.after_ms) + "ms " + key.key;
    }
    return text;
}

// One xdotool command that types the schedule, so that the moments are not spread by starting
// a program for each key.
std::string xdotool_keys(const std::vector<ScheduledKey>& schedule) {
    std::string command;
    for (const ScheduledKey& key : schedule) {
        command += " sleep " + std::to_string(key.after_ms / 1000.0) + " key " + key.key;
    }
    return command;
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_containing(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

double time_of(const std::string& line) {
    return std::stod(line.substr(0, line.find(' ')));
}

// garvok's environment on this X server. In the sanitizer build its libraries stay mapped to
// the end, so that the leak check can tell the system libraries' allocations by name.
std::vector<std::string> garvok_environment(const XServer& x, std::vector<std::string> more) {
    more.insert(more.end(), {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    more.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    return more;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        base_ = testing::TempDir() + "garvok-recording-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        for (const char* suffix : {".script", ".live", ".replay"}) {
            std::remove((base_ + suffix).c_str());
        }
    }

    std::unique_ptr<ChildProcess> start_garvok(std::vector<std::string> arguments,
                                               std::vector<std::string> environment) {
        arguments.insert(arguments.end(),
                         {"--scale", "1", "--record", base_ + ".script", "--log", base_ + ".live"});
        return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, arguments,
                                              garvok_environment(x_, std::move(environment)));
    }

    // The window, once it shows the title (keys typed before that are discarded by the game).
    std::uint64_t title_window(ChildProcess& garvok) {
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        EXPECT_TRUE(window.has_value()) << "no window; stderr: " << garvok.standard_error();
        if (!window) {
            return 0;
        }
        static const std::vector<std::uint32_t> title = emulated_title();
        const auto give_up = Clock::now() + 15s;
        while (Clock::now() < give_up) {
            const std::vector<std::uint8_t> shot = x_.grab(*window, 320, 240);
            std::string first;
            if (!shot.empty() && mismatches(shot, 320, 240, title, picture_in(320, 240),
                                            kPcColours[0], first) == 0) {
                return *window;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "the title never showed";
        return 0;
    }

    // Replays the recording; its log must be the live one, line for line.
    void expect_replay_matches(int replay_status, const std::string& schedule) {
        const std::string command =
            std::string("'") + GARVOK_REPLAY + "' '" + base_ + ".script' > '" + base_ + ".replay'";
        const int raw = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, replay_status) << schedule;
        const std::vector<std::string> live = read_lines(base_ + ".live");
        const std::vector<std::string> replay = read_lines(base_ + ".replay");
        const std::string context = schedule + "\nrecording:\n" + read_text(base_ + ".script");
        for (std::size_t i = 0; i < std::max(live.size(), replay.size()); ++i) {
            const std::string a = i < live.size() ? live[i] : "(nothing)";
            const std::string b = i < replay.size() ? replay[i] : "(nothing)";
            if (a != b) {
                ADD_FAILURE() << "line " << i + 1 << ": live '" << a << "', replayed '" << b
                              << "'\n"
                              << context;
                return;
            }
        }
    }

    XServer x_;
    std::string base_;
};

TEST_F(Recording, ReplaysAMatchDrivenByScheduledKeysExactly) {
    const std::uint32_t seed = 20260611;
    const std::vector<ScheduledKey> schedule = draw_schedule(seed, 16);
    const std::string shown = describe(seed, schedule);
    const auto garvok = start_garvok({}, {"SDL_AUDIODRIVER=dummy"});
    const std::uint64_t window = title_window(*garvok);
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    // The space bar starts the match; the schedule changes lanes; ESC gives the verdict.
    x_.run("xdotool windowfocus " + id + " key space sleep 0.5" + xdotool_keys(schedule) +
           " sleep 0.2 key Escape");
    // The script is written out at every key: while the verdict waits, every key is in it.
    ASSERT_TRUE(garvok->running());
    const std::string so_far = read_text(base_ + ".script");
    EXPECT_GE(count_containing(read_lines(base_ + ".script"), " key "),
              static_cast<int>(schedule.size()) + 2)
        << so_far;
    // After the verdict a new key ends the program; keep pressing until it has.
    std::optional<int> status;
    for (int i = 0; i < 15 && !status; ++i) {
        x_.run("xdotool key space");
        status = garvok->wait_exit(1s);
    }
    ASSERT_EQ(status, 0) << shown << "\n" << garvok->standard_error();
    const std::vector<std::string> live = read_lines(base_ + ".live");
    ASSERT_FALSE(live.empty());
    EXPECT_NE(live.back().find(" exit 0"), std::string::npos) << live.back();
    // The match really ran, and every scheduled key reached the program.
    EXPECT_GT(count_containing(live, " tone 20000 "), 20) << shown;
    EXPECT_GE(count_containing(live, " key "), static_cast<int>(schedule.size()) + 3) << shown;
    // The recording ends where the program did: a stop at the exit's time, which the replay
    // reaches only after the exit.
    const std::vector<std::string> recorded = read_lines(base_ + ".script");
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().rfind("stop ", 0), 0u) << read_text(base_ + ".script");
    EXPECT_NEAR(std::stod(recorded.back().substr(5)), time_of(live.back()), 0.0005)
        << recorded.back() << " for " << live.back();
    expect_replay_matches(0, shown);
}

// A file that fills up mid-game (/dev/full takes the opening but no write): the first failed
// write says so once, the file is written no more, the game plays on to its own end, and the
// program's status is 2, not 0. The other file shows that every key still reached the game.
TEST_F(Recording, AFileThatCannotBeWrittenEndsNoGameButFailsTheStatus) {
    for (const bool script_full : {true, false}) {
        SCOPED_TRACE(script_full ? "--record /dev/full" : "--log /dev/full");
        const std::string other = base_ + (script_full ? ".live" : ".script");
        ChildProcess garvok(
            GARVOK_EXECUTABLE,
            {"--mute", "--scale", "1", "--record", script_full ? "/dev/full" : other, "--log",
             script_full ? other : "/dev/full"},
            garvok_environment(x_, {}));
        const std::uint64_t window = title_window(garvok);
        ASSERT_NE(window, 0u);
        const std::string said = "garvok: cannot write '/dev/full': No space left on device\n";
        // Said at the first key written out, while the game goes on; not only at the end.
        x_.run("xdotool windowfocus " + std::to_string(window) + " key space sleep 0.4");
        EXPECT_EQ(garvok.standard_error(), said);
        ASSERT_TRUE(garvok.running());
        x_.run("xdotool key a sleep 0.4 key Escape");
        std::optional<int> status;
        for (int i = 0; i < 15 && !status; ++i) {
            x_.run("xdotool key space");
            status = garvok.wait_exit(1s);
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(garvok.standard_error(), said);
        const std::vector<std::string> lines = read_lines(other);
        EXPECT_EQ(count_containing(lines, " key a"), 1) << read_text(other);
        EXPECT_EQ(count_containing(lines, " key esc"), 1) << read_text(other);
        // The game ended by itself, after the verdict, at a key: the recording's stop is that
        // key's time.
        ASSERT_GE(lines.size(), 2u);
        if (script_full) {
            EXPECT_NE(lines.back().find(" exit 0"), std::string::npos) << read_text(other);
        } else {
            const std::string& key = lines[lines.size() - 2];
            EXPECT_EQ(lines.back(), "stop " + key.substr(3, key.find(" key ") - 3))
                << read_text(other);
        }
    }
}

// Files that may not grow past a few lines (`prlimit --fsize`, the system's limit on a file's
// size): the write past it fails (SIGXFSZ ends nothing), each file says so once, is left ending
// at its last whole line and is written no more, and the game plays on to its end with status 2.
// Watched, the terminal's recording ends at its stop line, as it did when made. The cut log is
// the start of the whole one; the cut recording replays, up to where it was cut, without a word.
TEST_F(Recording, AFilePastTheSizeLimitEndsAtItsLastWholeLineAndTheGamePlaysOn) {
    const std::string watched =
        std::string(GARVOK_SOURCE_DIR) + "/tests/programs/garvok/recordings/terminal-verdict-stop";
    // Names short enough to be said whole.
    const std::string base = testing::TempDir() + "garvok-cut-" + std::to_string(getpid());
    constexpr int kLargestFile = 150;  // bytes: the header, the clock and a key or two
    ChildProcess garvok("/usr/bin/prlimit",
                        {"--fsize=" + std::to_string(kLargestFile), "--", GARVOK_EXECUTABLE,
                         "--mute", "--scale", "1", "--watch", watched + ".script", "--record",
                         base + ".script", "--log", base + ".live"},
                        garvok_environment(x_, {}));
    const std::optional<int> status = garvok.wait_exit(30s);
    EXPECT_EQ(status, 2) << garvok.standard_error();
    // The log fills first, at the first tones.
    EXPECT_EQ(garvok.standard_error(), "garvok: cannot write '" + base +
                                           ".live': File too large\ngarvok: cannot write '" + base +
                                           ".script': File too large\n");
    const std::string log = read_text(base + ".live");
    const std::string golden_log = read_text(watched + ".log");
    ASSERT_FALSE(log.empty());
    EXPECT_LE(log.size(), static_cast<std::size_t>(kLargestFile));
    EXPECT_EQ(log.back(), '\n') << log;
    EXPECT_EQ(golden_log.substr(0, log.size()), log);
    const std::string recording = read_text(base + ".script");
    ASSERT_FALSE(recording.empty());
    EXPECT_LE(recording.size(), static_cast<std::size_t>(kLargestFile));
    EXPECT_EQ(recording.back(), '\n') << recording;
    EXPECT_NE(recording.find("\nat "), std::string::npos) << recording;
    const std::string command =
        std::string("'") + GARVOK_REPLAY + "' '" + base + ".script' > '" + base + ".replay' 2>&1";
    const int raw = std::system(command.c_str());
    // Its keys run out before the match ends: the default stop ends the replay.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3) << read_text(base + ".replay");
    const std::vector<std::string> replayed = read_lines(base + ".replay");
    ASSERT_FALSE(replayed.empty());
    EXPECT_EQ(replayed.back(), "3600000.000 stop");
    for (const char* suffix : {".script", ".live", ".replay"}) {
        std::remove((base + suffix).c_str());
    }
}

// Each key that gives no keystroke is recorded by its own word, pressed alone on the title, and
// the recording replaces the one the file held, but only once the window is up.
TEST_F(Recording, NamesEachKeyWithoutAKeystrokeByItsOwnWord) {
    std::ofstream(base_ + ".script") << "an earlier recording\n";
    const auto garvok = start_garvok({"--mute"}, {});
    const std::uint64_t window = title_window(*garvok);
    ASSERT_NE(window, 0u);
    // The lock keys twice, to leave the server's locks as they were.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"Control_L", "ctrl"},         {"Alt_L", "alt"},
        {"Shift_L", "shift"},          {"Caps_Lock", "capslock"},
        {"Caps_Lock", "capslock"},     {"Num_Lock", "numlock"},
        {"Num_Lock", "numlock"},       {"Scroll_Lock", "scrolllock"},
        {"Scroll_Lock", "scrolllock"}, {"Escape", "esc"},
    };
    std::string command = "xdotool windowfocus " + std::to_string(window);
    std::vector<std::string> expected;
    for (const auto& [x_name, word] : keys) {
        command += " sleep 0.1 key " + x_name;
        expected.push_back(word);
    }
    x_.run(command);
    ASSERT_EQ(garvok->wait_exit(10s), 0) << garvok->standard_error();
    const std::vector<std::string> lines = read_lines(base_ + ".script");
    ASSERT_FALSE(lines.empty());
    // The recording names the version that made it, as --version says it.
    EXPECT_EQ(lines[0], "# A session of garvok " GARVOK_VERSION ": replay it with garvok-replay.")
        << read_text(base_ + ".script");
    std::vector<std::string> recorded;
    for (const std::string& line : lines) {
        if (const std::size_t key = line.find(" key "); key != std::string::npos) {
            recorded.push_back(line.substr(key + 5));
        }
    }
    EXPECT_EQ(recorded, expected) << read_text(base_ + ".script");
    expect_replay_matches(0, "keys without a keystroke");
}

// Whether the window (320 x 240) shows the verdict's panel: its frame's top line, 182 emulated
// pixels of palette value 3 from column 69 on row 70, brighter than the road around it.
bool shows_verdict_panel(const std::vector<std::uint8_t>& shot) {
    if (shot.size() < 320u * 240u * 3u) {
        return false;
    }
    for (std::size_t row = 80; row <= 88; ++row) {
        int lit = 0;
        for (std::size_t column = 69; column <= 250; ++column) {
            const std::uint8_t* p = &shot[(row * 320 + column) * 3];
            lit += p[0] >= 0x99 && p[1] >= 0x99 && p[2] >= 0x99 ? 1 : 0;
        }
        if (lit >= 175) {
            return true;
        }
    }
    return false;
}

// Alt+Enter is the window's, not the game's: on the verdict, which any key going down ends,
// it switches fullscreen on and off and the verdict stays; the Alt alone still ends it. The
// chord's Alt reaches neither the game nor the recording, and the replay is the live session.
TEST_F(Recording, AltEnterOnTheVerdictSwitchesFullscreenAndTheVerdictStays) {
    const auto garvok = start_garvok({"--mute"}, {});
    const std::uint64_t window = title_window(*garvok);
    ASSERT_NE(window, 0u);
    const std::string id = std::to_string(window);
    x_.run("xdotool windowfocus --sync " + id + " key space sleep 0.5 key Escape");
    // The verdict waits for a key once its panel shows (its tones queued before it).
    bool verdict = false;
    const auto give_up = Clock::now() + 15s;
    while (!verdict && Clock::now() < give_up) {
        verdict = shows_verdict_panel(x_.grab(window, 320, 240));
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(verdict) << "the verdict never showed";
    const WindowPlace screen{0, 0, 1280, 1024};
    const auto covering = [&](const WindowPlace& p) { return p == screen; };
    const auto windowed = [](const WindowPlace& p) { return p.width == 320 && p.height == 240; };
    for (const bool fullscreen : {true, false}) {
        x_.run("xdotool key alt+Return");
        const auto settled = fullscreen ? std::function<bool(const WindowPlace&)>(covering)
                                        : std::function<bool(const WindowPlace&)>(windowed);
        const std::optional<WindowPlace> place = place_once(x_, window, settled, 10s);
        ASSERT_TRUE(garvok->running()) << "Alt+Enter ended the verdict";
        ASSERT_TRUE(place.has_value());
        EXPECT_TRUE(settled(*place)) << to_string(*place);
    }
    EXPECT_EQ(count_containing(read_lines(base_ + ".script"), " key alt"), 0)
        << read_text(base_ + ".script");
    x_.run("xdotool key Alt_L");
    ASSERT_EQ(garvok->wait_exit(10s), 0) << garvok->standard_error();
    const std::vector<std::string> live = read_lines(base_ + ".live");
    ASSERT_GE(live.size(), 3u);
    EXPECT_NE(live[live.size() - 2].find(" key alt"), std::string::npos)
        << read_text(base_ + ".live");
    EXPECT_NE(live.back().find(" exit 0"), std::string::npos) << live.back();
    EXPECT_EQ(count_containing(live, " key "), 3) << read_text(base_ + ".live");
    expect_replay_matches(0, "Alt+Enter on the verdict");
}

TEST_F(Recording, StaysExactWhenTheWindowIsMinimisedAndShownAgain) {
    const std::unique_ptr<ChildProcess> openbox = start_openbox(x_);
    ASSERT_TRUE(openbox) << "openbox did not start";

    const std::uint32_t seed = 777;
    const std::vector<ScheduledKey> before = draw_schedule(seed, 6);
    const std::vector<ScheduledKey> after = draw_schedule(seed + 1, 6);
    const std::string shown = describe(seed, before) + "\n" + describe(seed + 1, after);
    const auto garvok = start_garvok({"--mute"}, {});
    const std::uint64_t window = title_window(*garvok);
    ASSERT_NE(window, 0u);
    const auto shown_at = Clock::now();
    const std::string id = std::to_string(window);
    constexpr double kMinimisedSeconds = 1.5;
    // Each step its own xdotool: a window manager may act on a request only once the client
    // that made it has gone.
    x_.run("xdotool windowactivate --sync " + id + " key space sleep 0.5" + xdotool_keys(before));
    x_.run("xdotool windowminimize --sync " + id);
    std::this_thread::sleep_for(std::chrono::duration<double>(kMinimisedSeconds));
    x_.run("xdotool windowactivate --sync " + id + " sleep 0.2" + xdotool_keys(after) +
           " sleep 0.3");
    const double wall_seconds = std::chrono::duration<double>(Clock::now() - shown_at).count();
    ASSERT_TRUE(x_.request_close(window));
    ASSERT_EQ(garvok->wait_exit(10s), 0) << shown << "\n" << garvok->standard_error();

    const std::vector<std::string> live = read_lines(base_ + ".live");
    ASSERT_FALSE(live.empty());
    EXPECT_NE(live.back().find(" stop"), std::string::npos) << live.back();
    EXPECT_GE(count_containing(live, " key "), static_cast<int>(before.size() + after.size()) + 1)
        << shown;
    // The game's time stood still while the window was minimised: its session is shorter than
    // the time the window was up by most of that.
    const double program_seconds = time_of(live.back()) / 1000.0;
    EXPECT_LT(program_seconds, wall_seconds - kMinimisedSeconds * 2 / 3)
        << "program " << program_seconds << " s, window up " << wall_seconds << " s";
    const std::string script = read_text(base_ + ".script");
    EXPECT_NE(script.find("\nstop "), std::string::npos) << script;
    // The replay ends at the stop, as the live session did when the window was closed.
    expect_replay_matches(3, shown);
}

}  // namespace

}  // namespace garvok
