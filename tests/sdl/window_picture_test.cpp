// The garvok window's picture after changes of the window and of the screen: photographed in a
// virtual X server without a window manager and compared pixel by pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

// A screen of 1600 x 1200, so that a window of whole factors (5 by 6) fits on it.
class GarvokWindowPicture : public ::testing::Test {
protected:
    GarvokWindowPicture() : x_(1600, 1200) {}

    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        garvok_ = std::make_unique<ChildProcess>(
            GARVOK_EXECUTABLE,
            std::vector<std::string>{"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                     "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        ASSERT_TRUE(window.has_value())
            << "no window titled Garvok; stderr: " << garvok_->standard_error();
        window_ = *window;
        id_ = std::to_string(window_);
    }

    // The window's photograph once it matches `expected` (the emulated screen, 320 x 200), or
    // the last difference found after a while; the window is whatever size it has.
    std::string photograph_until_it_shows(const std::vector<std::uint32_t>& expected) {
        std::string failure;
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        do {
            const auto [w, h] = x_.window_size(window_);
            const std::vector<std::uint8_t> shot = x_.screenshot(window_, w, h);
            if (shot.empty()) {
                failure = "no screenshot (ImageMagick's import)";
            } else {
                std::string first;
                const int failures =
                    mismatches(shot, w, h, expected, picture_in(w, h), kPcColours[0], first);
                if (failures == 0) {
                    return {};
                }
                failure = std::to_string(w) + "x" + std::to_string(h) + ": " +
                          std::to_string(failures) + " pixels differ; " + first;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < give_up);
        return failure;
    }

    void resize(int width, int height) {
        x_.run("xdotool windowmove " + id_ + " 0 0 windowsize " + id_ + " " +
               std::to_string(width) + " " + std::to_string(height));
    }

    void key(const std::string& name) { x_.run("xdotool windowfocus " + id_ + " key " + name); }

    XServer x_;
    std::unique_ptr<ChildProcess> garvok_;
    std::uint64_t window_ = 0;
    std::string id_;
};

// The emulated screen read back from a photograph: the window pixel at the centre of each
// emulated pixel's block, which is that pixel's own colour at any scale from 2 up.
std::vector<std::uint32_t> read_back(const std::vector<std::uint8_t>& shot, int width, int height) {
    const Rect picture = picture_in(width, height);
    std::vector<std::uint32_t> screen(320 * 200);
    for (int v = 0; v < 200; ++v) {
        for (int u = 0; u < 320; ++u) {
            const int x = picture.x + static_cast<int>((u + 0.5) * picture.width / 320);
            const int y = picture.y + static_cast<int>((v + 0.5) * picture.height / 200);
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   3;
            screen[static_cast<std::size_t>(v * 320 + u)] =
                std::uint32_t{shot[at]} << 16 | std::uint32_t{shot[at + 1]} << 8 | shot[at + 2];
        }
    }
    return screen;
}

// Whether an emulated screen shows the verdict's panel: its one-pixel bright white frame around
// pixels (69, 70) to (250, 129).
bool shows_the_verdict_frame(const std::vector<std::uint32_t>& screen) {
    const auto white = [&](int x, int y) {
        return screen[static_cast<std::size_t>(y * 320 + x)] == 0xFFFFFF;
    };
    for (int x = 69; x <= 250; ++x) {
        if (!white(x, 70) || !white(x, 129)) {
            return false;
        }
    }
    for (int y = 70; y <= 129; ++y) {
        if (!white(69, y) || !white(250, y)) {
            return false;
        }
    }
    return true;
}

// Whole factors (5 by 6: every window pixel exactly its emulated pixel's colour) and fractions
// (blends only at the edges of emulated pixels).
TEST_F(GarvokWindowPicture, IsExactAtWholeAndFractionalScales) {
    const std::vector<std::uint32_t> title = emulated_title();
    EXPECT_EQ(photograph_until_it_shows(title), "") << "at the start";
    for (const auto& [width, height] :
         {std::make_pair(1600, 1200), std::make_pair(1100, 600), std::make_pair(777, 1000)}) {
        resize(width, height);
        EXPECT_EQ(x_.window_size(window_), std::make_pair(width, height));
        EXPECT_EQ(photograph_until_it_shows(title), "") << width << "x" << height;
    }
}

// Without a window manager the window itself covers the screen on Alt+Enter, and the picture
// must fill it exactly at that size, neither cropped nor scaled for the window's earlier one.
// Back out of it, and after a resize, likewise.
TEST_F(GarvokWindowPicture, AltEnterWithoutAWindowManagerLeavesThePictureWhole) {
    const std::vector<std::uint32_t> title = emulated_title();
    EXPECT_EQ(photograph_until_it_shows(title), "") << "at the start";
    key("alt+Return");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(photograph_until_it_shows(title), "") << "after Alt+Enter";
    key("alt+Return");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(photograph_until_it_shows(title), "") << "after Alt+Enter again";
    resize(1100, 600);
    EXPECT_EQ(photograph_until_it_shows(title), "") << "after a resize";
    key("alt+Return");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(photograph_until_it_shows(title), "") << "after a resize and Alt+Enter";
}

// In a match only the parts of the screen that change are drawn again. Stopped at the verdict,
// the picture is still a whole, sharp enlargement of one emulated screen: the one read back
// from the centres of its pixels' blocks, with blends only at their edges (a part drawn at the
// wrong place or scale would break the blocks).
TEST_F(GarvokWindowPicture, StaysExactWhilePlayChangesParts) {
    EXPECT_EQ(photograph_until_it_shows(emulated_title()), "") << "at the start";
    resize(1100, 600);
    key("space");
    std::this_thread::sleep_for(3s);
    key("space");
    std::this_thread::sleep_for(1s);
    key("Escape");
    // Photographed once the verdict is up: the window shows a frame once it is whole.
    const auto [w, h] = x_.window_size(window_);
    std::vector<std::uint8_t> shot;
    std::vector<std::uint32_t> screen;
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    do {
        shot = x_.screenshot(window_, w, h);
        ASSERT_FALSE(shot.empty()) << "no screenshot (ImageMagick's import)";
        screen = read_back(shot, w, h);
    } while (!shows_the_verdict_frame(screen) && std::chrono::steady_clock::now() < give_up);
    EXPECT_TRUE(shows_the_verdict_frame(screen)) << "no verdict";
    ASSERT_TRUE(garvok_->running()) << garvok_->standard_error();
    EXPECT_NE(screen, emulated_title()) << "the match did not start";
    // The bars left and right all in one colour, the border's.
    const std::uint32_t border =
        std::uint32_t{shot[0]} << 16 | std::uint32_t{shot[1]} << 8 | shot[2];
    std::string first;
    EXPECT_EQ(mismatches(shot, w, h, screen, picture_in(w, h), border, first), 0) << first;
}

}  // namespace

}  // namespace garvok
