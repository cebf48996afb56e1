/*
 * Checks how the sixteen PC colours become the colour parameters of terminal escape sequences. The
 * tests follow the steps of that conversion: PC numbers to ANSI numbers, xterm's 256 colours to
 * RGB, RGB back to the nearest of those, and then the parameters at each depth. The last test
 * holds the shared palettes against the function that makes single parameters. The tests are
 * tables of cases, and a failure names the colour concerned.
 */
#include "platform/hosts/terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_image.h"

namespace garvok {
namespace {

using namespace pc_colour;

TEST(TerminalColours, AnsiNumbersSwapRedAndBlueAgainstThePcs) {
    struct Case {
        int pc;
        int ansi;
    };
    // In the PC's numbers bit 0 is blue and bit 2 red, in ANSI's the reverse; green and the bright
    // bit keep their places. So brown, 6 (110), becomes 3 (011), and light blue, 9 (1001), becomes
    // 12 (1100).
    const Case cases[] = {
        {kBlack, 0},    {kBlue, 4},          {kGreen, 2},       {kCyan, 6},
        {kRed, 1},      {kMagenta, 5},       {kBrown, 3},       {kLightGrey, 7},
        {kDarkGrey, 8}, {kLightBlue, 12},    {kLightGreen, 10}, {kLightCyan, 14},
        {kLightRed, 9}, {kLightMagenta, 13}, {kYellow, 11},     {kBrightWhite, 15},
    };
    for (const Case& c : cases) {
        // Swapping two bits undoes itself, so each case is checked in both directions.
        EXPECT_EQ(ansi_colour_of_pc(c.pc), c.ansi) << "PC colour " << c.pc;
        EXPECT_EQ(pc_colour_of_ansi(c.ansi), c.pc) << "ANSI colour " << c.ansi;
    }
}

TEST(TerminalColours, XtermCubeAndGreyRampValues) {
    struct Case {
        int index;
        std::uint32_t rgb;
    };
    // The cube starts at 16, with 36 a step of red, 6 of green and 1 of blue, over the levels 0,
    // 95, 135, 175, 215 and 255. Thus 130 is 16 + 3*36 + 1*6: red 175, green 95, blue 0, or
    // 0xAF5F00. The greys from 232 on are 8 + 10n, so 255 (n = 23) is 238, or 0xEE.
    const Case cases[] = {
        {16, 0x000000},  {17, 0x00005F},  {21, 0x0000FF},  {22, 0x005F00},  {52, 0x5F0000},
        {130, 0xAF5F00}, {196, 0xFF0000}, {231, 0xFFFFFF}, {232, 0x080808}, {255, 0xEEEEEE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xterm256_rgb(c.index), c.rgb) << "xterm colour " << c.index;
    }
}

TEST(TerminalColours, NearestXtermColourOfEachPcColour) {
    // Greys fall on the ramp (0x55 is 3 from its 88, 0xAA 2 from its 168), the rest in the cube,
    // whose nearest levels to 0x55 and 0xAA are 95 and 175.
    const int nearest[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
    // The index is the PC colour. Brown, 0xAA5500, goes to red level 3 and green level 1, which is
    // 130. Black and bright white are greys too, but the ramp runs only from 8 to 238, so they
    // match the cube's corners 16 and 231 exactly.
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(nearest_xterm256(kPcColours[static_cast<std::size_t>(colour)]), nearest[colour])
            << "PC colour " << colour;
    }
}

TEST(TerminalColours, NearestXtermColourNeverTakesTheTerminalsOwnSixteen) {
    struct Case {
        std::uint32_t rgb;
        int nearest;
    };
    // Colours 0 to 15 differ from terminal to terminal, so a match among them could show as
    // something else. For 0x0A0A0A, 10 in each component, the ramp's first grey is 8 and the
    // cube's nearest level 0, so 232 wins.
    const Case cases[] = {
        {0x000000, 16},   // black is in the cube, not ANSI 0
        {0x0A0A0A, 232},  // 8 away per component beats the cube's 0 at 10
        {0x2F2F2F, 236},  // grey 48 (1 away) against the cube's 0 and 95
        {0x800000, 88},   // red 128: the cube's 135 (7) rather than 95 (33)
        {0x7F7F7F, 244},  // grey 128 is 1 away, the cube's 135 is 8
        {0xFF8000, 208},  // 255, 135, 0
        {0x010203, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearest_xterm256(c.rgb), c.nearest) << std::hex << c.rgb;
    }
}

TEST(TerminalColours, ParametersAtEachDepth) {
    struct Case {
        ColourDepth depth;
        int pc;
        const char* foreground;
        const char* background;
    };
    // A foreground starts with 38 and a background with 48, then 2 and the RGB values, or 5 and
    // the xterm index. With 16 colours, ANSI 0 to 7 count from 30 and 8 to 15 from 90, a
    // background 10 higher: light red is ANSI 9, hence 91 and 101.
    const Case cases[] = {
        {ColourDepth::TrueColour, kBrown, "38;2;170;85;0", "48;2;170;85;0"},
        {ColourDepth::TrueColour, kBrightWhite, "38;2;255;255;255", "48;2;255;255;255"},
        {ColourDepth::Colours256, kBrown, "38;5;130", "48;5;130"},
        {ColourDepth::Colours256, kDarkGrey, "38;5;240", "48;5;240"},
        {ColourDepth::Colours16, kBlack, "30", "40"},
        {ColourDepth::Colours16, kBlue, "34", "44"},
        {ColourDepth::Colours16, kBrown, "33", "43"},
        {ColourDepth::Colours16, kLightGrey, "37", "47"},
        {ColourDepth::Colours16, kDarkGrey, "90", "100"},
        {ColourDepth::Colours16, kLightRed, "91", "101"},
        {ColourDepth::Colours16, kLightBlue, "94", "104"},
        {ColourDepth::Colours16, kBrightWhite, "97", "107"},
        {ColourDepth::Monochrome, kBrightWhite, "", ""},
        {ColourDepth::Monochrome, kBlue, "", ""},
    };
    for (const Case& c : cases) {
        // The bracket put in first must still be there afterwards: the function appends to the
        // text and does not replace it.
        std::string foreground = "[";
        std::string background = "[";
        append_colour_parameters(foreground, c.depth, c.pc, true);
        append_colour_parameters(background, c.depth, c.pc, false);
        EXPECT_EQ(foreground, std::string("[") + c.foreground) << "PC colour " << c.pc;
        EXPECT_EQ(background, std::string("[") + c.background) << "PC colour " << c.pc;
    }
}

// The palette each picture of a depth shares: the same parameters, made once.
TEST(TerminalColours, PaletteOfEachDepthHoldsItsParameters) {
    struct Case {
        ColourDepth depth;
        std::uint8_t pc;
        const char* foreground;
        const char* background;
    };
    const Case cases[] = {
        {ColourDepth::TrueColour, kBrown, "38;2;170;85;0", "48;2;170;85;0"},
        {ColourDepth::TrueColour, kBrightWhite, "38;2;255;255;255", "48;2;255;255;255"},
        {ColourDepth::Colours256, kDarkGrey, "38;5;240", "48;5;240"},
        {ColourDepth::Colours16, kBlue, "34", "44"},
        {ColourDepth::Colours16, kBrightWhite, "97", "107"},
        {ColourDepth::Monochrome, kBlue, "", ""},
    };
    for (const Case& c : cases) {
        const TerminalPalette& palette = TerminalPalette::of(c.depth);
        // The same address twice: a depth has one palette, which is not built anew for each call.
        EXPECT_EQ(&palette, &TerminalPalette::of(c.depth));
        // int{} makes the message show a number; a std::uint8_t would be printed as a character.
        EXPECT_EQ(palette.foreground(c.pc), c.foreground) << "PC colour " << int{c.pc};
        EXPECT_EQ(palette.background(c.pc), c.background) << "PC colour " << int{c.pc};
    }
    // The table above fixes the text of a few entries; this loop compares all 16 colours at the
    // four depths with append_colour_parameters(), so the two cannot drift apart.
    for (const ColourDepth depth : {ColourDepth::Monochrome, ColourDepth::Colours16,
                                    ColourDepth::Colours256, ColourDepth::TrueColour}) {
        for (std::uint8_t colour = 0; colour < 16; ++colour) {
            std::string foreground;
            std::string background;
            append_colour_parameters(foreground, depth, colour, true);
            append_colour_parameters(background, depth, colour, false);
            EXPECT_EQ(TerminalPalette::of(depth).foreground(colour), foreground);
            EXPECT_EQ(TerminalPalette::of(depth).background(colour), background);
        }
    }
}

}  // namespace
}  // namespace garvok
