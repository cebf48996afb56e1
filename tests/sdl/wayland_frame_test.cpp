// The window on Wayland, for real: garvok in weston, nested in a virtual X server (weston's x11
// backend), its title bar drawn by libdecor's cairo plugin. The frame follows the focus even
// while the game's picture stands still, and libdecor's own lines never reach standard error.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kOutputWidth = 800;
constexpr int kOutputHeight = 600;

// libdecor's cairo plugin draws the title bar of the window with the keyboard in this colour,
// and that of any other window in this one.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kActiveTitleBar{8, 7, 6};
constexpr Rgb kInactiveTitleBar{48, 48, 48};

bool near(const std::uint8_t* pixel, Rgb colour) {
    return std::abs(pixel[0] - colour.r) <= 3 && std::abs(pixel[1] - colour.g) <= 3 &&
           std::abs(pixel[2] - colour.b) <= 3;
}

// A title bar's place in weston's output: rows and the columns of its longest run.
struct Bar {
    int top = -1;
    int bottom = -1;
    int left = 0;
    int right = 0;

    bool operator==(const Bar&) const = default;
};

// The rows of weston's output that hold a run of at least 250 pixels of `colour` (a title bar
// of a window 320 pixels wide), and the columns of the run.
std::optional<Bar> find_bar(const std::vector<std::uint8_t>& shot, Rgb colour) {
    if (shot.size() < static_cast<std::size_t>(kOutputWidth) * kOutputHeight * 3) {
        return std::nullopt;
    }
    Bar bar;
    for (int y = 0; y < kOutputHeight; ++y) {
        int run = 0;
        for (int x = 0; x < kOutputWidth; ++x) {
            const auto at = static_cast<std::size_t>((y * kOutputWidth + x) * 3);
            run = near(&shot[at], colour) ? run + 1 : 0;
            if (run == 250) {
                if (bar.top < 0) {
                    bar.top = y;
                    bar.left = x - run + 1;
                }
                bar.bottom = y;
                bar.right = x;
            }
        }
    }
    if (bar.top < 0) {
        return std::nullopt;
    }
    return bar;
}

// The share of the bar's pixels in `colour`.
double share_in(const std::vector<std::uint8_t>& shot, const Bar& bar, Rgb colour) {
    int in = 0;
    int all = 0;
    for (int y = bar.top; y <= bar.bottom; ++y) {
        for (int x = bar.left; x <= bar.right; ++x) {
            const auto at = static_cast<std::size_t>((y * kOutputWidth + x) * 3);
            in += near(&shot[at], colour) ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(in) / all;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WaylandWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        scratch_ = fs::path(testing::TempDir()) / ("garvok-wayland-" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "runtime");
        fs::create_directories(scratch_ / "no-plugins");
        fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
        // No panel, whose clock would change the output; windows go where weston puts them.
        std::ofstream(scratch_ / "weston.ini") << "[core]\nidle-time=0\n"
                                                  "[shell]\npanel-position=none\n"
                                                  "background-color=0xff204060\n";
        socket_ = "garvok-test-" + std::to_string(getpid());
        weston_ = std::make_unique<ChildProcess>(
            "/usr/bin/weston",
            std::vector<std::string>{"--backend=x11-backend.so", "--socket=" + socket_,
                                     "--width=" + std::to_string(kOutputWidth),
                                     "--height=" + std::to_string(kOutputHeight),
                                     "--config=" + (scratch_ / "weston.ini").string()},
            std::vector<std::string>{"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                     "XDG_RUNTIME_DIR=" + (scratch_ / "runtime").string()});
        // Ready once its socket is there and it has said which X window shows its output.
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (weston_->running() && std::chrono::steady_clock::now() < give_up &&
               (output_ == 0 || !fs::exists(scratch_ / "runtime" / socket_))) {
            const std::string said = weston_->standard_error();
            if (const std::size_t at = said.find("window id "); at != std::string::npos) {
                output_ = std::strtoull(said.c_str() + at + 10, nullptr, 10);
            }
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_NE(output_, 0u) << "weston did not start: " << weston_->standard_error();
    }
    void TearDown() override {
        if (weston_ && weston_->running()) {
            weston_->signal(SIGTERM);
            weston_->wait_exit(5s);
        }
        weston_.reset();
        std::error_code error;
        fs::remove_all(scratch_, error);
    }

    // A Wayland client of this weston.
    std::unique_ptr<ChildProcess> start_client(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               std::vector<std::string> environment = {}) {
        environment.insert(environment.end(),
                           {"DISPLAY", "WAYLAND_DISPLAY=" + socket_,
                            "XDG_RUNTIME_DIR=" + (scratch_ / "runtime").string()});
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
        environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
        return std::make_unique<ChildProcess>(program, arguments, environment);
    }

    // garvok in this weston, on SDL's Wayland driver, once its session has started.
    std::unique_ptr<ChildProcess> start_garvok(std::vector<std::string> environment = {}) {
        const fs::path log = scratch_ / "garvok.log";
        fs::remove(log);
        environment.push_back("SDL_VIDEODRIVER=wayland");
        auto garvok =
            start_client(GARVOK_EXECUTABLE, {"--mute", "--scale", "1", "--log", log}, environment);
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (garvok->running() && std::chrono::steady_clock::now() < give_up &&
               read_text(log).find("start") == std::string::npos) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(garvok->running()) << garvok->standard_error();
        return garvok;
    }

    std::vector<std::uint8_t> output() const {
        return x_.grab(output_, kOutputWidth, kOutputHeight);
    }

    // Waits up to `timeout` for the bar to be in `colour` and not in `other` (its text, its
    // buttons and another window over a part of it aside); whether it was.
    bool bar_becomes(const Bar& bar, Rgb colour, Rgb other,
                     std::chrono::milliseconds timeout) const {
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::vector<std::uint8_t> shot = output();
            if (share_in(shot, bar, colour) > 0.5 && share_in(shot, bar, other) < 0.02) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= give_up) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
    }

    XServer x_;
    fs::path scratch_;
    std::string socket_;
    std::unique_ptr<ChildProcess> weston_;
    std::uint64_t output_ = 0;
};

// The title stands still, so the game commits no picture of its own accord; the frame changes
// with the focus all the same, going to another window and coming back.
TEST_F(WaylandWindow, TheTitleBarFollowsTheFocusWhileThePictureStandsStill) {
    const auto garvok = start_garvok();
    // The bar where it stays: a window just mapped may still be placed or sized anew, and a bar
    // looked at where it no longer is would follow no focus. Found at one place in every shot
    // for a quarter of a second, it has settled.
    std::optional<Bar> bar;
    std::optional<Bar> settled;
    auto found_at = std::chrono::steady_clock::now();
    const auto give_up = found_at + 15s;
    while (!settled && std::chrono::steady_clock::now() < give_up) {
        const std::optional<Bar> seen = find_bar(output(), kActiveTitleBar);
        if (seen != bar) {
            bar = seen;
            found_at = std::chrono::steady_clock::now();
        } else if (bar && std::chrono::steady_clock::now() - found_at >= 250ms) {
            settled = bar;
        }
        std::this_thread::sleep_for(50ms);
    }
    bar = settled;
    ASSERT_TRUE(bar.has_value()) << "no title bar of a window with the keyboard in weston's output"
                                 << " (package libdecor-0-plugin-1-cairo)";
    // Another window takes the keyboard: the game's frame shows it has lost it.
    auto other = start_client("/usr/bin/weston-flower", {});
    EXPECT_TRUE(bar_becomes(*bar, kInactiveTitleBar, kActiveTitleBar, 10s))
        << "the frame still shows the keyboard in the game's window";
    other.reset();
    // The other window gone, the game's window has the keyboard again, and its frame says so.
    EXPECT_TRUE(bar_becomes(*bar, kActiveTitleBar, kInactiveTitleBar, 10s))
        << "the frame does not show the keyboard back in the game's window";
    garvok->signal(SIGTERM);
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    EXPECT_EQ(garvok->standard_error(), "");
}

// Without a plugin libdecor draws no frame and says so on standard error; the program keeps
// the lines of the libraries it loads to itself.
TEST_F(WaylandWindow, LibdecorsOwnLinesStayUnsaid) {
    const auto garvok = start_garvok({"LIBDECOR_PLUGIN_DIR=" + (scratch_ / "no-plugins").string()});
    garvok->signal(SIGTERM);
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    EXPECT_EQ(garvok->standard_error(), "");
}

}  // namespace

}  // namespace garvok
