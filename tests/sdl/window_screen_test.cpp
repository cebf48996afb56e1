// The window's first size for real, in virtual X servers of two sizes, bare and under openbox:
// the largest whole factor of 320 x 240 that fits the screen in the window manager's frame,
// centred, its title bar on the screen; a --scale too large lowered to it, with one line saying
// so.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/sdl/screen_layout.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

struct Screen {
    int width;
    int height;
};

std::unique_ptr<ChildProcess> start_garvok(const XServer& x,
                                           const std::vector<std::string>& options) {
    std::vector<std::string> environment{"DISPLAY=" + x.display(), "WAYLAND_DISPLAY",
                                         "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    std::vector<std::string> arguments{"--mute"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, arguments, environment);
}

struct Case {
    std::vector<std::string> arguments;
    int scale;         // the window's whole factor
    std::string said;  // its standard error
};

// Starts garvok as the case says on a screen of this size and checks its window's place.
void expect_window(const XServer& x, Screen screen, const Case& c, const std::string& where) {
    const std::string what = where + " " + testing::PrintToString(c.arguments);
    const auto garvok = start_garvok(x, c.arguments);
    const std::optional<std::uint64_t> window = x.find_window("Garvok", 15s);
    ASSERT_TRUE(window.has_value()) << what << ": no window; " << garvok->standard_error();
    const int width = 320 * c.scale;
    const int height = 240 * c.scale;
    const std::optional<WindowPlace> place = place_once(
        x, *window,
        [&](const WindowPlace& p) {
            return p.width == width && p.height == height &&
                   off_centre(p, screen.width, screen.height).empty();
        },
        10s);
    ASSERT_TRUE(place.has_value()) << what;
    EXPECT_EQ(place->width, width) << what << ": " << to_string(*place);
    EXPECT_EQ(place->height, height) << what << ": " << to_string(*place);
    EXPECT_EQ(off_centre(*place, screen.width, screen.height), "")
        << what << ": " << to_string(*place);
    garvok->signal(SIGTERM);
    EXPECT_EQ(garvok->wait_exit(5s), 0) << what;
    EXPECT_EQ(garvok->standard_error(), c.said) << what;
}

std::string lowered(int asked, int used) {
    return "garvok: --scale " + std::to_string(asked) +
           " does not fit this screen; using --scale " + std::to_string(used) + "\n";
}

// openbox's frame is 20 pixels of title bar above and 5 below: at 1080 lines four times 240
// fits with it, at 600 lines twice. The cases without a window manager come first on each
// screen, then openbox is started for the rest.
TEST(WindowOnTheScreen, StartsAtTheLargestWholeFactorThatFitsInItsFrame) {
    const struct {
        Screen screen;
        std::vector<Case> bare;
        std::vector<Case> framed;
    } screens[] = {
        {{1920, 1080},
         {{{}, 4, ""}, {{"--scale", "5"}, 4, lowered(5, 4)}, {{"--scale", "2"}, 2, ""}},
         {{{}, 4, ""}, {{"--scale=8"}, 4, lowered(8, 4)}}},
        {{800, 600},
         {{{}, 2, ""}, {{"--scale", "1"}, 1, ""}},
         {{{}, 2, ""}, {{"--scale", "3"}, 2, lowered(3, 2)}}},
    };
    for (const auto& s : screens) {
        const XServer x(s.screen.width, s.screen.height);
        ASSERT_FALSE(x.display().empty()) << "could not start Xvfb (package xvfb)";
        const std::string size =
            std::to_string(s.screen.width) + "x" + std::to_string(s.screen.height);
        for (const Case& c : s.bare) {
            expect_window(x, s.screen, c, size + " bare");
        }
        const std::unique_ptr<ChildProcess> openbox = start_openbox(x);
        ASSERT_TRUE(openbox) << "openbox did not start";
        for (const Case& c : s.framed) {
            expect_window(x, s.screen, c, size + " under openbox");
        }
    }
}

}  // namespace

}  // namespace garvok
