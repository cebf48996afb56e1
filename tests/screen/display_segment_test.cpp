// The one line rule of the graphics screen, through draw_line: which pixels a segment sets,
// stepping from its left end, and how it is clipped.

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/machine/screen/display.h"
#include "tests/support/line_rule_examples.h"

namespace garvok {
namespace {

using test::DisplacementCase;
using test::kDisplacements;
using test::lit_pixels;
using test::Pixels;

Display graphics_display() {
    Display display;
    display.set_graphics_mode();
    return display;
}

TEST(SegmentRule, DisplacementsSetExactlyTheirPixelsFromEitherEnd) {
    constexpr int kPenX = 150;
    constexpr int kPenY = 100;
    for (const DisplacementCase& c : kDisplacements) {
        Pixels expected;
        for (const auto& [x, y] : c.pixels) {
            expected.insert({kPenX + x, kPenY + y});
        }
        Display forward = graphics_display();
        forward.draw_line(kPenX, kPenY, kPenX + c.dx, kPenY + c.dy);
        EXPECT_EQ(lit_pixels(forward), expected) << "displacement " << c.dx << "," << c.dy;

        Display backward = graphics_display();
        backward.draw_line(kPenX + c.dx, kPenY + c.dy, kPenX, kPenY);
        EXPECT_EQ(lit_pixels(backward), expected) << "reversed " << c.dx << "," << c.dy;
    }
}

TEST(SegmentRule, ShortDiagonalIsTheSameBothWays) {
    const Pixels expected = {{18, 41}, {19, 40}, {20, 39}};
    Display display = graphics_display();
    display.draw_line(20, 39, 18, 41);
    EXPECT_EQ(lit_pixels(display), expected);
    Display reversed = graphics_display();
    reversed.draw_line(18, 41, 20, 39);
    EXPECT_EQ(lit_pixels(reversed), expected);
}

struct ClipCase {
    const char* what;
    int x1, y1, x2, y2;
    Pixels pixels;
};

// Clipped ends land on the edge with the offset rounded halves away from zero, and the clipped
// segment is then stepped as usual, so clipping can change which pixels a slanted line sets.
const std::vector<ClipCase> kClipCases = {
    {"both ends left of the screen", -20, 5, -3, 50, {}},
    {"both ends below the screen", 10, 200, 40, 260, {}},
    {"a horizontal line through the left edge", -10, 0, 2, 0, {{0, 0}, {1, 0}, {2, 0}}},
    {"a diagonal from beyond the top left corner", -3, -3, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
    {"an offset of one third rounds down", -1, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
    {"an offset of one half rounds away from zero", -1, 0, 1, 1, {{0, 1}, {1, 1}}},
    {"an offset of minus one half rounds away from zero", -1, 1, 1, 0, {{0, 0}, {1, 0}}},
    {"the target end beyond the right edge", 317, 10, 325, 10, {{317, 10}, {318, 10}, {319, 10}}},
    {"both ends beyond different edges, crossing a corner", -5, 5, 5, -5, {{0, 0}}},
    {"both ends beyond different edges, missing the screen", -5, 3, 3, -5, {}},
    {"a vertical line through the bottom edge", 7, 197, 7, 400, {{7, 197}, {7, 198}, {7, 199}}},
};

TEST(SegmentRule, ClippingToTheScreen) {
    for (const ClipCase& c : kClipCases) {
        Display display = graphics_display();
        display.draw_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(lit_pixels(display), c.pixels) << c.what;
        // Clipping never changes where the line leaves the pen.
        EXPECT_EQ(display.pen().pen_x, c.x2) << c.what;
        EXPECT_EQ(display.pen().pen_y, c.y2) << c.what;
    }
}

TEST(SegmentRule, FarEndsAreClippedExactly) {
    Display display = graphics_display();
    display.draw_line(-30000, -30000, 30000, 30000);  // the main diagonal, cut at (199, 199)
    display.draw_line(32767, -32768, -32768, 32767);  // x + y = -1: wholly off the screen
    Pixels diagonal;
    for (int i = 0; i < Display::kHeight; ++i) {
        diagonal.insert({i, i});
    }
    EXPECT_EQ(lit_pixels(display), diagonal);
}

}  // namespace
}  // namespace garvok
