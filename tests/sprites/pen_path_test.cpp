// The pen-path language: which pixels its segments set, the worked start of the car outline,
// counts, numbers and scale, the pending flags, rotation with its remainders, and filling.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/error.h"
#include "sprites/pen_path.h"
#include "tests/support/line_rule_examples.h"
#include "tests/support/sprite_pictures.h"

namespace garvok {
namespace {

using test::DisplacementCase;
using test::kDisplacements;
using test::lit_pixels;
using test::Pixels;

Pixels run_of(int x1, int y1, int x2, int y2) {  // a horizontal or vertical run
    Pixels run;
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
            run.insert({x, y});
        }
    }
    return run;
}

std::string signed_number(int value) {
    return (value < 0 ? "-" : "+") + std::to_string(value < 0 ? -value : value);
}

TEST(PenPathSegments, RelativeMovesSetExactlyThePixelsOfTheLineRule) {
    for (const DisplacementCase& c : kDisplacements) {
        auto display = test::graphics_display();
        draw_path(*display, "BM150,100");
        const std::string move = "M" + signed_number(c.dx) + "," + signed_number(c.dy);
        draw_path(*display, move);
        Pixels expected;
        for (const auto& [x, y] : c.pixels) {
            expected.insert({150 + x, 100 + y});
        }
        EXPECT_EQ(lit_pixels(*display), expected) << move;
        EXPECT_EQ(display->pen().pen_x, 150 + c.dx) << move;
        EXPECT_EQ(display->pen().pen_y, 100 + c.dy) << move;
    }
}

TEST(PenPathSegments, ADiagonalSetsTheSamePixelsDrawnFromEitherEnd) {
    const Pixels expected = {{18, 41}, {19, 40}, {20, 39}};
    for (const char* text : {"BM20,39M18,41", "BM18,41M20,39"}) {
        auto display = test::graphics_display();
        draw_path(*display, text);
        EXPECT_EQ(lit_pixels(*display), expected) << text;
    }
}

TEST(PenPathSegments, ClippedSegmentsDrawOnlyTheirOnScreenPartButThePenTravels) {
    auto display = test::graphics_display();
    draw_path(*display, "BM0,50BL10M-10,+10");  // both ends left of the screen
    EXPECT_TRUE(lit_pixels(*display).empty());
    EXPECT_EQ(display->pen().pen_x, -20);
    EXPECT_EQ(display->pen().pen_y, 60);

    draw_path(*display, "BM0,100BL10R20");
    EXPECT_EQ(lit_pixels(*display), run_of(0, 100, 10, 100));
    EXPECT_EQ(display->pen().pen_x, 10);
}

// "S8C3", then the start of the car outline's first text, one command at a time; the pixels
// are those after each step.
TEST(PenPathSegments, WorkedStartOfTheCarOutline) {
    struct Step {
        const char* text;
        Pixels added;
        int pen_x;
        int pen_y;
    };
    const std::vector<Step> steps = {
        {"S8C3", {}, 160, 100},
        {"BM12,1", {}, 12, 1},
        {"r3", run_of(12, 1, 18, 1), 18, 1},
        {"m+1,3", {{18, 1}, {19, 2}, {19, 3}, {19, 4}, {20, 5}, {20, 6}, {20, 7}}, 20, 7},
        {"d2", run_of(20, 7, 20, 11), 20, 11},
        {"R1", run_of(20, 11, 22, 11), 22, 11},
        {"ND2", run_of(22, 11, 22, 15), 22, 11},
        {"u1", run_of(22, 9, 22, 11), 22, 9},
    };
    auto display = test::graphics_display();
    display->clear_screen();
    Pixels expected;
    for (const Step& step : steps) {
        draw_path(*display, step.text);
        expected.insert(step.added.begin(), step.added.end());
        EXPECT_EQ(lit_pixels(*display), expected) << step.text;
        EXPECT_EQ(display->pen().pen_x, step.pen_x) << step.text;
        EXPECT_EQ(display->pen().pen_y, step.pen_y) << step.text;
    }
    EXPECT_EQ(display->pen().scale, 8);
    EXPECT_EQ(display->pen().draw_colour, 3);
}

// Each text runs from a cleared screen, the pen at (160, 100) and no scale.
struct MoveCase {
    const char* text;
    int pen_x;
    int pen_y;
};

TEST(PenPathMoves, CountsNumbersAndScale) {
    const std::vector<MoveCase> cases = {
        {"R3", 163, 100},  // before any "S": unscaled
        {"S4R3", 163, 100},
        {"S08R1", 162, 100},  // leading zero; every unit 2 pixels
        {"S3U1", 160, 100},   // 3/4 truncates to 0
        {"S3D1", 160, 100},
        {"S3D3", 160, 102},  // 9/4 truncates to 2
        {"S3U3", 160, 98},   // -9/4 truncates toward zero, to -2
        {"S8M+1,-3", 162, 94},
        {"S8M12,1", 12, 1},             // an absolute move is never scaled
        {"S255R200", 160 - 3634, 100},  // 200 x 255 wraps to -14536 before the division
        {"U", 160, 99},
        {"UR", 161, 99},
        {"U;R", 161, 100},  // a ";" right after the letter is a count of 0
        {"E2", 162, 98},
        {"F3", 163, 103},
        {"G4", 156, 104},
        {"H5", 155, 95},
        {"u 1\t2", 160, 88},  // blanks and tabs inside a number, lower case
        {"U--3", 160, 97},
        {"U-+-3", 160, 97},
        {"U-3", 160, 103},
        {"R0003;U2", 163, 98},
        {"R00012", 172, 100},  // a fifth digit as the last thing in the text
        {"R00012 \t ", 172, 100},
        {"R65535", 159, 100},  // reads as the signed 16-bit value -1
        {"M-1,1", 159, 101},   // relative: the first number has a sign
        {"m+1,3", 161, 103},
        {"M5,-1", 5, -1},  // absolute: the second number's sign plays no part
        {"M,7", 0, 7},     // a number that starts at its terminator is 0
    };
    for (const MoveCase& c : cases) {
        auto display = test::graphics_display();
        draw_path(*display, c.text);
        EXPECT_EQ(display->pen().pen_x, c.pen_x) << c.text;
        EXPECT_EQ(display->pen().pen_y, c.pen_y) << c.text;
    }
}

TEST(PenPathMoves, AMoveOfLengthZeroSetsThePixelUnderThePen) {
    for (const char* text : {"BM40,30U0", "BM40,30D;", "BM40,30M+0,0", "BM40,30S3R1"}) {
        auto display = test::graphics_display();
        draw_path(*display, text);
        EXPECT_EQ(lit_pixels(*display), (Pixels{{40, 30}})) << text;
    }
}

TEST(PenPathMoves, ColourTakesTheLowEightBitsAndAtMostThree) {
    const std::vector<std::pair<const char*, int>> cases = {{"C0", 0},   {"C2", 2},    {"C7", 3},
                                                            {"C258", 2}, {"C-254", 2}, {"C-1", 3}};
    for (const auto& [text, colour] : cases) {
        auto display = test::graphics_display();
        draw_path(*display, std::string(text) + "BM10,10R0");
        EXPECT_EQ(display->pen().draw_colour, colour) << text;
        EXPECT_EQ(display->pixel(10, 10), colour) << text;
    }
}

TEST(PenPathMoves, PendingFlagsActOnTheNextMoveOnly) {
    struct FlagCase {
        std::vector<const char*> texts;
        Pixels drawn;
        int pen_x;
        int pen_y;
    };
    const std::vector<FlagCase> cases = {
        {{"S8BM50,50ND2"}, run_of(50, 50, 50, 54), 50, 50},
        {{"S8BM50,50BD10"}, {}, 50, 70},
        {{"BM50,50BC2U1"}, {}, 50, 49},  // the "B" survives the "C"
        {{"BM50,50NBR5"}, {}, 50, 50},   // both pending: nothing at all
        {{"BM50,50BR5R1"}, run_of(55, 50, 56, 50), 56, 50},
        {{"BM50,50B", "U1"}, run_of(50, 49, 50, 50), 50, 49},  // cleared between texts
        {{"BM50,50N", "R2"}, run_of(50, 50, 52, 50), 52, 50},
    };
    for (const FlagCase& c : cases) {
        auto display = test::graphics_display();
        for (const char* text : c.texts) {
            draw_path(*display, text);
        }
        EXPECT_EQ(lit_pixels(*display), c.drawn) << c.texts.front();
        EXPECT_EQ(display->pen().pen_x, c.pen_x) << c.texts.front();
        EXPECT_EQ(display->pen().pen_y, c.pen_y) << c.texts.front();
    }
}

TEST(PenPathMoves, RotationKeepsRemaindersInSteps256) {
    struct RotationCase {
        const char* text;
        int pen_x;
        int pen_y;
        int frac_x;
        int frac_y;
    };
    // Worked by hand from the coefficients: at 90 degrees "U" goes left, each unit 256/213 of a
    // pixel; the remainders carry into the pen when they reach a whole pixel.
    const std::vector<RotationCase> cases = {
        {"A1U4", 155, 100, 177, 128},
        {"S8A1U1", 158, 100, 25, 128},
        {"A2R10", 150, 100, 128, 128},
        {"TA-90U4", 165, 100, 79, 128},
        {"A3R7", 160, 106, 128, 83},
        {"TA45R1", 161, 99, 53, 233},
        {"TA45R1R1", 161, 99, 234, 82},
        {"TA45R1R1R1", 162, 98, 159, 187},
        {"TA30F5H5", 160, 100, 128, 128},
        {"TA0R5", 165, 100, 128, 128},
        {"A256U1", 160, 99, 128, 128},  // only the low 8 bits count: 256 is A0
        {"t a 45 R1", 161, 99, 53, 233},
        {"TA45R1M10,10", 10, 10, 128, 128},  // an absolute move resets the remainders
        {"TA45NR1", 160, 100, 128, 128},     // a kept pen keeps its remainders too
    };
    for (const RotationCase& c : cases) {
        auto display = test::graphics_display();
        draw_path(*display, c.text);
        const PenState& pen = display->pen();
        EXPECT_EQ(pen.pen_x, c.pen_x) << c.text;
        EXPECT_EQ(pen.pen_y, c.pen_y) << c.text;
        EXPECT_EQ(pen.frac_x, c.frac_x) << c.text;
        EXPECT_EQ(pen.frac_y, c.frac_y) << c.text;
        EXPECT_TRUE(pen.rotated) << c.text;
    }
}

TEST(PenPathMoves, RotationAtNinetyDegreesTurnsUpIntoLeft) {
    auto display = test::graphics_display();
    draw_path(*display, "A1BM100,100U5");
    // 5 x 256/213 = 6.009 pixels: the pen lands 6 to the left, the segment runs along the row.
    EXPECT_EQ(lit_pixels(*display), run_of(94, 100, 100, 100));
}

TEST(PenPathFill, FillsFromThePenAndLeavesThePenAsItWas) {
    auto display = test::graphics_display();
    draw_path(*display, "BM0,0R10D10L10U10BM5,5P2,3");
    EXPECT_EQ(lit_pixels(*display).size(), 40u + 81u);  // the box's outline and its inside
    EXPECT_EQ(display->pixel(1, 1), 2);
    EXPECT_EQ(display->pixel(9, 9), 2);
    EXPECT_EQ(display->pixel(11, 5), 0);

    draw_path(*display, "C1BM20,20P-1,-1");  // paint 3, border 3: the rest of the screen
    EXPECT_EQ(display->pixel(319, 199), 3);
    EXPECT_EQ(display->pixel(5, 5), 2);
    EXPECT_EQ(display->pen().draw_colour, 1);
}

TEST(PenPathFill, KeepsThePenItsRemaindersAndItsColour) {
    auto display = test::graphics_display();
    draw_path(*display, "C2TA45R1P1,3");
    const PenState& pen = display->pen();
    EXPECT_EQ(pen.pen_x, 161);
    EXPECT_EQ(pen.pen_y, 99);
    EXPECT_EQ(pen.frac_x, 53);
    EXPECT_EQ(pen.frac_y, 233);
    EXPECT_EQ(pen.draw_colour, 2);
    EXPECT_EQ(display->pixel(161, 99), 1);  // border 3 is nowhere: the whole screen is painted
    EXPECT_EQ(display->pixel(0, 0), 1);
}

TEST(PenPathFill, NothingWhenThePenIsOffTheScreen) {
    auto display = test::graphics_display();
    draw_path(*display, "BM0,5BL5P3,3");
    EXPECT_TRUE(lit_pixels(*display).empty());
}

}  // namespace
}  // namespace garvok
