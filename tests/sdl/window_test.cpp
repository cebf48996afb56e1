// The garvok executable for real: its window in a virtual X server, driven with xdotool and
// photographed with ImageMagick, the pictures compared with the emulated screen.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/steps.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/screen_image.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

// A machine that lets the title be drawn and then ends the program at its first look at the
// keyboard, leaving the finished title on the display.
class TitleOnlyHost final : public Host {
public:
    Nanoseconds now() override { return 0; }
    void poll_input(InputSink&) override { throw QuitRequest{}; }
    void wait(std::optional<Nanoseconds>) override {}
    void sound_queued(const Sound&) override {}
    void sound_stopped(Cycles) override {}
    Nanoseconds time_of_day() override { return 0; }
    bool started_monochrome() override { return false; }
};

// The title screen as the emulated display shows it, 320 x 200.
std::vector<std::uint32_t> emulated_title() {
    TitleOnlyHost host;
    Display display;
    Console console(host);
    const auto game = std::make_unique<Game>(Game{display, console});
    try {
        title_screen(*game);
    } catch (const QuitRequest&) {
    }
    EXPECT_EQ(screen_image_size(display).width, 320);
    std::vector<std::uint32_t> rgb(kMaxScreenPixels);
    render_screen(display, rgb);
    rgb.resize(320 * 200);
    return rgb;
}

struct Rect {
    int x, y, width, height;
};

// The 4:3 picture centred in a window of this size.
Rect picture_in(int width, int height) {
    if (width * 3 >= height * 4) {
        const int w = (height * 4 + 1) / 3;
        return {(width - w) / 2, 0, w, height};
    }
    const int h = (width * 3 + 2) / 4;
    return {0, (height - h) / 2, width, h};
}

int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// Compares a window's picture with the emulated screen enlarged into `picture`, the border
// around it in `border`. Away from the edges of the emulated pixels every window pixel must
// have its emulated pixel's colour exactly (nearest neighbour, nothing blurred); only a pixel
// whose centre lies within half a window pixel of an edge may be a blend of the pixels that
// meet there. Returns the number of pixels that fail, describing the first in `first_failure`.
int mismatches(const std::vector<std::uint8_t>& shot, int width, int height,
               const std::vector<std::uint32_t>& screen, const Rect& picture, std::uint32_t border,
               std::string& first_failure) {
    constexpr int kSlack = 2;
    // Just under half a pixel, so that a linear enlargement (two soft pixels an edge) fails.
    constexpr double kSoftReach = 0.48;
    int failures = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   3;
            const int got[3] = {shot[at], shot[at + 1], shot[at + 2]};
            int low[3];
            int high[3];
            const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                                y < picture.y + picture.height;
            if (!inside) {
                for (int c = 0; c < 3; ++c) {
                    low[c] = high[c] = channel(border, 16 - 8 * c);
                }
            } else {
                const double u = (x - picture.x + 0.5) * 320.0 / picture.width;
                const double v = (y - picture.y + 0.5) * 200.0 / picture.height;
                // The emulated pixels whose colours this window pixel may show: its own, and
                // its neighbour across an edge less than half a window pixel from its centre,
                // so that at most one window pixel at each edge is a blend.
                const double reach_u = kSoftReach * 320.0 / picture.width;
                const double reach_v = kSoftReach * 200.0 / picture.height;
                const int u0 = std::max(0, static_cast<int>(u - reach_u));
                const int u1 = std::min(319, static_cast<int>(u + reach_u));
                const int v0 = std::max(0, static_cast<int>(v - reach_v));
                const int v1 = std::min(199, static_cast<int>(v + reach_v));
                for (int c = 0; c < 3; ++c) {
                    low[c] = 255;
                    high[c] = 0;
                }
                for (int sv = v0; sv <= v1; ++sv) {
                    for (int su = u0; su <= u1; ++su) {
                        const std::uint32_t rgb = screen[static_cast<std::size_t>(sv) * 320 +
                                                         static_cast<std::size_t>(su)];
                        for (int c = 0; c < 3; ++c) {
                            low[c] = std::min(low[c], channel(rgb, 16 - 8 * c));
                            high[c] = std::max(high[c], channel(rgb, 16 - 8 * c));
                        }
                    }
                }
            }
            bool ok = true;
            for (int c = 0; c < 3; ++c) {
                ok = ok && got[c] >= low[c] - kSlack && got[c] <= high[c] + kSlack;
            }
            if (!ok && failures++ == 0) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << ","
                     << got[2] << ", expected between " << low[0] << "," << low[1] << "," << low[2]
                     << " and " << high[0] << "," << high[1] << "," << high[2];
                first_failure = text.str();
            }
        }
    }
    return failures;
}

class GarvokWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> environment = {
                                            "SDL_AUDIODRIVER=dummy"}) {
        environment.push_back("DISPLAY=" + x_.display());
        environment.push_back("WAYLAND_DISPLAY");
        environment.push_back("SDL_VIDEODRIVER=x11");
        return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, environment);
    }

    std::uint64_t window_of(ChildProcess& garvok) {
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        EXPECT_TRUE(window.has_value())
            << "no window titled Garvok; stderr: " << garvok.standard_error();
        return window.value_or(0);
    }

    // Photographs the window until it shows the title as expected at this size, or gives up
    // after a while and reports what differs.
    void expect_title(std::uint64_t window, int width, int height) {
        static const std::vector<std::uint32_t> title = emulated_title();
        const Rect picture = picture_in(width, height);
        std::string failure;
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        do {
            const auto [w, h] = x_.window_size(window);
            if (w != width || h != height) {
                failure = "the window is " + std::to_string(w) + "x" + std::to_string(h);
            } else if (const std::vector<std::uint8_t> shot = x_.screenshot(window, w, h);
                       shot.empty()) {
                failure = "no screenshot (ImageMagick's import)";
            } else {
                std::string first;
                const int failures = mismatches(shot, w, h, title, picture, kPcColours[0], first);
                if (failures == 0) {
                    return;
                }
                failure = std::to_string(failures) + " pixels differ; " + first;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < give_up);
        ADD_FAILURE() << width << "x" << height << ": " << failure;
    }

    void press_escape(std::uint64_t window) {
        x_.run("xdotool windowfocus " + std::to_string(window));
        x_.run("xdotool key Escape");
    }

    XServer x_;
};

TEST_F(GarvokWindow, ShowsTheTitleAtFourToThreeThreeTimesOver) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x_.window_size(window), std::make_pair(960, 720));
    expect_title(window, 960, 720);
}

TEST_F(GarvokWindow, KeepsThePictureFourToThreeAndCentredWhenResized) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    // Once the program is up, so that its own placing of the window is over.
    expect_title(window, 960, 720);
    for (const auto& [width, height] :
         {std::make_pair(1100, 600), std::make_pair(700, 900), std::make_pair(1001, 751)}) {
        // At the screen's corner, so that the whole window can be photographed.
        x_.run("xdotool windowmove " + std::to_string(window) + " 0 0 windowsize " +
               std::to_string(window) + " " + std::to_string(width) + " " +
               std::to_string(height));
        expect_title(window, width, height);
    }
}

TEST_F(GarvokWindow, EscapeOnTheTitleEndsTheProgramWithStatusZero) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, 960, 720);
    press_escape(window);
    EXPECT_EQ(garvok->wait_exit(1s), 0) << garvok->standard_error();
    EXPECT_FALSE(x_.find_window("Garvok", 0ms).has_value());
}

TEST_F(GarvokWindow, ClosingTheWindowEndsTheProgramWithStatusZero) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, 960, 720);
    ASSERT_TRUE(x_.request_close(window));
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    EXPECT_FALSE(x_.find_window("Garvok", 0ms).has_value());
}

TEST_F(GarvokWindow, InterruptAndTerminateEndTheProgramWithStatusZero) {
    for (const int signal_number : {SIGINT, SIGTERM}) {
        const auto garvok = start();
        const std::uint64_t window = window_of(*garvok);
        ASSERT_NE(window, 0u);
        expect_title(window, 960, 720);
        garvok->signal(signal_number);
        EXPECT_EQ(garvok->wait_exit(5s), 0) << signal_number << ": " << garvok->standard_error();
    }
}

TEST_F(GarvokWindow, WithoutSoundItSaysSoOnceAndPlaysOn) {
    const auto garvok = start({"SDL_AUDIODRIVER=no-such-driver"});
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, 960, 720);
    const std::string said = garvok->standard_error();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("garvok: no sound: ", 0), 0u) << said;
    press_escape(window);
    EXPECT_EQ(garvok->wait_exit(1s), 0) << garvok->standard_error();
}

TEST_F(GarvokWindow, WithoutADisplayItSaysSoAndExitsWithStatusOne) {
    ChildProcess garvok(GARVOK_EXECUTABLE, {"DISPLAY=", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                            "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(garvok.wait_exit(10s), 1);
    const std::string said = garvok.standard_error();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("garvok: cannot open a window: ", 0), 0u) << said;
}

}  // namespace

}  // namespace garvok
