// garvok's options that set up the machine, for real in a virtual X server: the window's size
// (--scale), fullscreen (with and without a window manager), and a machine started on a
// monochrome display, whose warning the space bar leaves.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/sdl/screen_layout.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line.substr(line.find(' ') + 1));  // without the time
    }
    return lines;
}

class WindowOptions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        log_ = testing::TempDir() + "garvok-options-" + std::to_string(getpid()) + ".log";
        script_ = log_ + ".script";
    }
    void TearDown() override {
        std::remove(log_.c_str());
        std::remove(script_.c_str());
    }

    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const std::string& audio_driver = "dummy") {
        std::vector<std::string> environment{"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                             "SDL_VIDEODRIVER=x11",
                                             "SDL_AUDIODRIVER=" + audio_driver};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
        // The libraries stay mapped to the end, for the leak check (keep_libraries_loaded.c).
        environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
        return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, arguments, environment);
    }

    // The window's size once it has settled at `expected`, or the last size seen.
    std::pair<int, int> size_of(std::uint64_t window, std::pair<int, int> expected) {
        std::pair<int, int> size;
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        do {
            size = x_.window_size(window);
            if (size == expected) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < give_up);
        return size;
    }

    XServer x_;
    std::string log_;
    std::string script_;
};

TEST_F(WindowOptions, ScaleSetsTheWindowsFirstSize) {
    for (const int scale : {1, 2, 4}) {
        const auto garvok = start({"--mute", "--scale", std::to_string(scale)});
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        ASSERT_TRUE(window.has_value()) << garvok->standard_error();
        const std::pair<int, int> expected{320 * scale, 240 * scale};
        EXPECT_EQ(size_of(*window, expected), expected) << "--scale " << scale;
        garvok->signal(SIGTERM);
        EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    }
}

// A process that may open only four files (`ulimit -n 4`, set by prlimit before garvok starts)
// has a display to open a window on, but not the descriptors for it: that is what is said, not
// that there is no display. Every driver SDL knows is tried, none asked for, as by a player.
TEST_F(WindowOptions, TooFewFileDescriptorsForAWindowAreSaidSo) {
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    const std::vector<std::string> environment = {"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                                  "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"};
    // From a shell that leaves it the standard three descriptors and, below the limit, none of
    // the test's own.
    const auto limited = [](int most) {
        return std::vector<std::string>{
            "-c",
            "exec 3>&- && exec prlimit --nofile=" + std::to_string(most) + " -- \"$0\" --mute",
            GARVOK_EXECUTABLE};
    };
    ChildProcess garvok("/bin/sh", limited(4), environment);
    EXPECT_EQ(garvok.wait_exit(10s), 1);
    EXPECT_EQ(garvok.standard_error(),
              "garvok: cannot open a window: Too many open files (at most 4 at once)\n");
    // With the descriptors it needs, the same start opens the window.
    ChildProcess with_room("/bin/sh", limited(64), environment);
    EXPECT_TRUE(x_.find_window("Garvok", 15s).has_value()) << with_room.standard_error();
    with_room.signal(SIGTERM);
    EXPECT_EQ(with_room.wait_exit(5s), 0);
}

// With an audio driver that cannot work, the program says so; muted, it never asks for one.
TEST_F(WindowOptions, MuteOpensNoAudioDevice) {
    for (const bool mute : {false, true}) {
        const auto garvok =
            start(mute ? std::vector<std::string>{"--mute"} : std::vector<std::string>{},
                  "no-such-driver");
        ASSERT_TRUE(x_.find_window("Garvok", 15s).has_value()) << garvok->standard_error();
        garvok->signal(SIGTERM);
        EXPECT_EQ(garvok->wait_exit(5s), 0);
        const std::string said = garvok->standard_error();
        EXPECT_EQ(said.find("garvok: no sound: ") == 0, !mute) << said;
        if (mute) {
            EXPECT_EQ(said, "");
        }
    }
}

// Fullscreen covers the screen under a window manager, without one (an X server started bare),
// and after one has ended (its word left behind on the root window); Alt+Enter switches it on
// and off, back to the window's own size and place. On this 1280 x 1024 screen the window
// starts four times 320 x 240, or three in openbox's frame, which is wider than the screen.
TEST_F(WindowOptions, FullscreenCoversTheScreenWithOrWithoutAWindowManager) {
    enum class Manager { None, Openbox, Ended };
    const struct {
        Manager manager;
        const char* name;
        int scale;
    } managers[] = {
        {Manager::None, "bare", 4},
        {Manager::Openbox, "under openbox", 3},
        {Manager::Ended, "after openbox ended", 4},
    };
    const WindowPlace screen{0, 0, 1280, 1024};
    for (const auto& m : managers) {
        std::unique_ptr<ChildProcess> openbox;
        if (m.manager != Manager::None) {
            openbox = start_openbox(x_);
            ASSERT_TRUE(openbox) << "openbox did not start";
        }
        if (m.manager == Manager::Ended) {
            openbox.reset();  // killed, as a window manager that crashed
        }
        for (const bool fullscreen : {false, true}) {
            const std::string what = std::string(m.name) + (fullscreen ? " --fullscreen" : "");
            const auto garvok =
                start(fullscreen ? std::vector<std::string>{"--mute", "--fullscreen"}
                                 : std::vector<std::string>{"--mute"});
            const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
            ASSERT_TRUE(window.has_value()) << what << ": " << garvok->standard_error();
            const auto windowed = [&](const WindowPlace& p) {
                return p.width == 320 * m.scale && p.height == 240 * m.scale &&
                       off_centre(p, screen.width, screen.height).empty();
            };
            const auto covering = [&](const WindowPlace& p) { return p == screen; };
            bool covers = fullscreen;
            for (int press = 0; press < 3; ++press) {
                if (press > 0) {
                    x_.run("xdotool windowfocus " + std::to_string(*window) + " key alt+Return");
                    covers = !covers;
                }
                const auto settled = covers ? std::function<bool(const WindowPlace&)>(covering)
                                            : std::function<bool(const WindowPlace&)>(windowed);
                const std::optional<WindowPlace> place = place_once(x_, *window, settled, 10s);
                ASSERT_TRUE(place.has_value()) << what;
                EXPECT_TRUE(settled(*place))
                    << what << ", after " << press << " Alt+Enter: " << to_string(*place)
                    << (covers ? ", not covering the screen" : ", not the window");
            }
            garvok->signal(SIGTERM);
            EXPECT_EQ(garvok->wait_exit(5s), 0) << what << ": " << garvok->standard_error();
        }
    }
}

// Waits up to `timeout` for the pointer to be seen (or not) as `visible` says; whether it was.
bool pointer_becomes(const XServer& x, bool visible, std::chrono::milliseconds timeout) {
    const auto give_up = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (pointer_visible(x) == visible) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// In fullscreen no pointer stands over the game: it goes at once, comes back when the mouse
// moves and goes again once the mouse rests. In a window it stays.
TEST_F(WindowOptions, InFullscreenThePointerShowsOnlyWhileTheMouseMoves) {
    ASSERT_TRUE(pointer_visible(x_).has_value()) << "the X server cannot show its cursor (XFixes)";
    const auto garvok = start({"--mute", "--fullscreen"});
    const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
    ASSERT_TRUE(window.has_value()) << garvok->standard_error();
    const std::string id = std::to_string(*window);
    const auto settles = [&](const std::function<bool(const WindowPlace&)>& settled) {
        const std::optional<WindowPlace> place = place_once(x_, *window, settled, 10s);
        return place && settled(*place) ? std::string()
                                        : (place ? to_string(*place) : std::string("nowhere"));
    };
    const WindowPlace screen{0, 0, 1280, 1024};
    ASSERT_EQ(settles([&](const WindowPlace& p) { return p == screen; }), "");
    x_.run("xdotool mousemove --sync 320 256");
    EXPECT_TRUE(pointer_becomes(x_, false, 10s)) << "the pointer stays over the game";
    x_.run("xdotool mousemove --sync 700 500");
    EXPECT_TRUE(pointer_becomes(x_, true, 5s)) << "moving the mouse does not show the pointer";
    EXPECT_TRUE(pointer_becomes(x_, false, 10s)) << "the pointer stays after the mouse rests";
    // Back in a window, the pointer is there, moving or not, and stays.
    x_.run("xdotool windowfocus " + id + " key alt+Return");
    ASSERT_EQ(settles([](const WindowPlace& p) { return p.width == 1280 && p.height == 960; }), "");
    x_.run("xdotool mousemove --sync 600 500");
    EXPECT_TRUE(pointer_becomes(x_, true, 5s)) << "no pointer over the window";
    std::this_thread::sleep_for(2500ms);  // longer than the pointer rests in fullscreen
    EXPECT_EQ(pointer_visible(x_), true) << "the pointer went from the window";
    garvok->signal(SIGTERM);
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
}

// The first event of the log that is neither the start nor a key, if any yet.
std::string first_result(const std::vector<std::string>& events) {
    for (const std::string& event : events) {
        if (event != "start" && event.rfind("key ", 0) != 0) {
            return event;
        }
    }
    return {};
}

// On the monochrome warning the space bar leaves the program; on the title it starts a match
// with the sixteenth rest. Keys typed before the screen shows are discarded, so the space bar
// is pressed until it has had its effect.
TEST_F(WindowOptions, MonochromeStartsOnTheWarningWhichTheSpaceBarLeaves) {
    const struct {
        std::vector<std::string> arguments;
        std::string result;
    } cases[] = {
        {{"--mute", "--monochrome", "--log", log_, "--record", script_}, "exit 0"},
        {{"--mute", "--log", log_, "--record", script_}, "rest 75"},
    };
    for (const auto& c : cases) {
        const auto garvok = start(c.arguments);
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        ASSERT_TRUE(window.has_value()) << garvok->standard_error();
        x_.run("xdotool windowfocus --sync " + std::to_string(*window));
        std::string result;
        for (int i = 0; i < 30 && result.empty(); ++i) {
            x_.run("xdotool key space");
            std::this_thread::sleep_for(300ms);
            result = first_result(read_lines(log_));
        }
        EXPECT_EQ(result, c.result) << c.arguments[1];
        if (!garvok->wait_exit(1s)) {
            garvok->signal(SIGTERM);
            EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
        }
        EXPECT_EQ(read_lines(log_).front(), "start");
        // The recording says which display the machine started on, and replays the same.
        std::ifstream script(script_);
        std::stringstream text;
        text << script.rdbuf();
        EXPECT_EQ(text.str().find("\nmonochrome\n") != std::string::npos,
                  c.arguments[1] == "--monochrome")
            << text.str();
        const std::string replay = log_ + ".replay";
        const int replay_status = std::system(
            ("'" + std::string(GARVOK_REPLAY) + "' '" + script_ + "' > '" + replay + "'").c_str());
        EXPECT_TRUE(WIFEXITED(replay_status)) << "garvok-replay did not run: " << replay_status;
        const std::vector<std::string> replayed = read_lines(replay);
        const std::vector<std::string> live = read_lines(log_);
        std::remove(replay.c_str());
        EXPECT_EQ(replayed, live);
    }
}

}  // namespace

}  // namespace garvok
