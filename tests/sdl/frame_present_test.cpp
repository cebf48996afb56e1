// When the window host shows what the game drew: a frame's drawing calls come in a burst between
// two waits and are shown once, whole, when the game next waits; drawing that goes on without a
// wait for longer than a refresh is shown in the midst of it. The host runs in this process, its
// window in a virtual X server, read back with XGetImage.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/hosts/window/sdl_host.h"
#include "platform/machine/screen/display.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

class Keystrokes final : public InputSink {
public:
    void key_down(const Keystroke&) override {}
};

// Longer than any display's refresh interval, so that a change made after it would be shown at
// once if a change were shown at its drawing call.
constexpr auto kLongerThanARefresh = 100ms;

class FramePresent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        x_.use_for_sdl();
        SdlHostOptions options;
        options.mute = true;
        host_ = std::make_unique<SdlHost>(options);
        display_ = std::make_unique<Display>(host_.get());
        host_->attach(*display_);
        display_->set_graphics_mode();
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 10s);
        ASSERT_TRUE(window.has_value());
        window_ = *window;
        size_ = x_.window_size(window_);
        ASSERT_GT(size_.first, 0);
        // Waits and polls until the graphics mode's screen has been shown.
        for (int i = 0; i < 5; ++i) {
            wait();
        }
        ASSERT_EQ(shown(), Shown::Nothing) << "the black screen of the graphics mode";
    }

    void wait() {
        host_->wait(host_->now() + 20'000'000);
        host_->poll_input(ignored_);
    }

    enum class Shown { Nothing, LeftHalf, RightHalf, Both };

    // Which halves of the screen the window shows drawn on (not black), from a pixel amid each.
    Shown shown() const {
        const int width = size_.first;
        const int height = size_.second;
        const std::vector<std::uint8_t> rgb = x_.grab(window_, width, height);
        const auto lit = [&](int x) {
            const std::size_t at =
                (static_cast<std::size_t>(height / 2) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)) *
                3;
            return rgb.size() > at + 2 && (rgb[at] | rgb[at + 1] | rgb[at + 2]) != 0;
        };
        const bool left = lit(width / 4);
        const bool right = lit(width * 3 / 4);
        return left ? (right ? Shown::Both : Shown::LeftHalf)
                    : (right ? Shown::RightHalf : Shown::Nothing);
    }

    XServer x_;
    std::unique_ptr<SdlHost> host_;
    std::unique_ptr<Display> display_;  // telling the host of every change
    Keystrokes ignored_;
    std::uint64_t window_ = 0;
    std::pair<int, int> size_;
};

// Drawn a refresh and more after the last showing, the frame's first half would be shown at once
// if a drawing call showed its change: nothing is shown until the game waits, then all of it.
TEST_F(FramePresent, AFramesDrawingIsShownOnceWholeWhenTheGameWaits) {
    std::this_thread::sleep_for(kLongerThanARefresh);
    display_->fill_box(0, 0, 159, 199);
    display_->fill_box(160, 0, 319, 199);
    EXPECT_EQ(shown(), Shown::Nothing) << "the frame shown, or half of it, before the game waits";
    wait();
    EXPECT_EQ(shown(), Shown::Both);
}

TEST_F(FramePresent, DrawingThatGoesOnWithoutAWaitIsShownWithinARefresh) {
    display_->fill_box(0, 0, 159, 199);
    std::this_thread::sleep_for(kLongerThanARefresh);
    display_->fill_box(160, 0, 319, 199);
    EXPECT_EQ(shown(), Shown::Both);
}

}  // namespace

}  // namespace garvok
