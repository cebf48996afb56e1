/*
 * Checks the window's size and placement arithmetic with plain numbers and no display. One table
 * gives fitting_scale a limit, a usable area and a frame and expects a whole factor of 320 x 240;
 * the other gives centred_window a size and expects the rectangle inside the frame. The tables
 * share the two frames below, and each case's name is printed when it fails.
 */
#include "platform/hosts/window/window_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace garvok {

// How a failing case shows the rectangle it got.
void PrintTo(const PixelRect& rect, std::ostream* out) {
    *out << "{" << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height << "}";
}

namespace {

constexpr WindowFrame kNoFrame{};
// Top 20 and bottom 5 add 25 lines to the window's height, the two sides 2 columns to its width.
constexpr WindowFrame kTitleBar{20, 1, 5, 1};  // openbox's

// The screen's usable part and the frame in, the window's whole factor out.
TEST(WindowFit, TheLargestWholeFactorWhoseFramedWindowFitsTheUsableArea) {
    const struct {
        const char* name;
        // Upper limit of the result: 4k has room for a framed factor of 8 and gets no more.
        int largest;
        PixelRect area;
        WindowFrame frame;
        // Never below 1, even with no room. Framed in 1280 x 1024, factor 4 needs 1282 columns, so
        // 3 is expected.
        int expected;
    } cases[] = {
        {"1080 lines, bare", 8, {0, 0, 1920, 1080}, kNoFrame, 4},
        {"1080 lines, framed", 8, {0, 0, 1920, 1080}, kTitleBar, 4},
        {"asked for less", 2, {0, 0, 1920, 1080}, kTitleBar, 2},
        {"asked for more than fits", 5, {0, 0, 1920, 1080}, kNoFrame, 4},
        {"exactly five, bare", 8, {0, 0, 1600, 1200}, kNoFrame, 5},
        {"exactly five, but for the frame", 8, {0, 0, 1600, 1200}, kTitleBar, 4},
        {"exactly as wide, but for the edges", 8, {0, 0, 1280, 1024}, kTitleBar, 3},
        {"a panel takes lines", 8, {0, 32, 1366, 736}, kTitleBar, 2},
        {"800 x 600", 8, {0, 0, 800, 600}, kTitleBar, 2},
        {"4k", 8, {0, 0, 3840, 2160}, kTitleBar, 8},
        {"smaller than one", 8, {0, 0, 300, 200}, kTitleBar, 1},
        {"no room at all", 8, {0, 0, 0, 0}, kTitleBar, 1},
        {"one asked for on a small screen", 1, {0, 0, 800, 600}, kNoFrame, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitting_scale(c.largest, c.area, c.frame), c.expected) << c.name;
    }
}

// The frame is centred in the usable area; one that does not fit keeps its title bar in it.
TEST(WindowFit, TheFramedWindowIsCentredWithItsTitleBarInTheArea) {
    const struct {
        const char* name;
        int width;
        int height;
        PixelRect area;
        WindowFrame frame;
        // Excludes the frame, but its position allows for it: framed, y is (1080 - 960 - 25) / 2 =
        // 47, rounded down, plus 20 for the title bar, so 67. Where the space left over is
        // negative it counts as 0: too tall gives y = 20, too wide x = 10 + 1.
        PixelRect expected;
    } cases[] = {
        {"bare", 1280, 960, {0, 0, 1920, 1080}, kNoFrame, {320, 60, 1280, 960}},
        {"framed", 1280, 960, {0, 0, 1920, 1080}, kTitleBar, {320, 67, 1280, 960}},
        {"below a panel", 640, 480, {0, 32, 800, 568}, kTitleBar, {80, 83, 640, 480}},
        {"on a second screen", 640, 480, {1920, 0, 800, 600}, kNoFrame, {2000, 60, 640, 480}},
        {"too tall", 320, 240, {0, 0, 400, 200}, kTitleBar, {40, 20, 320, 240}},
        {"too wide", 320, 240, {10, 0, 300, 400}, kTitleBar, {11, 87, 320, 240}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centred_window(c.width, c.height, c.area, c.frame), c.expected) << c.name;
    }
}

}  // namespace

}  // namespace garvok
