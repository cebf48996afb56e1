// The tests' VT screen, checked against what xterm does with the same bytes, since the picture's
// tests trust it to judge the bytes a terminal is sent.

#include "tests/terminal/vt_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace garvok::test {
namespace {

using Kind = VtColour::Kind;

TEST(VtScreen, PlacesCharactersWhereTheCursorIsAndWrapsOnlyWhenAWrapPends) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u32string> rows;  // a screen of 3 x 3
        int wraps;
    };
    const Case cases[] = {
        {"characters", "ab", {U"ab ", U"   ", U"   "}, 0},
        {"a move", "\x1b[2;3HX\x1b[1;1HY", {U"Y  ", U"  X", U"   "}, 0},
        {"the last column holds the cursor", "abc\x1b[1;3HZ", {U"abZ", U"   ", U"   "}, 0},
        {"a character after it wraps", "abcd", {U"abc", U"d  ", U"   "}, 1},
        {"at the bottom it scrolls", "\x1b[1;1Hq\x1b[3;3Hxy", {U"   ", U"  x", U"y  "}, 1},
        {"UTF-8", "\xE2\x96\x80\xC3\xA9\xE2\x98\xBA", {U"\u2580\u00E9\u263A", U"   ", U"   "}, 0},
        {"cleared", "abc\x1b[2J\x1b[3;1Hz", {U"   ", U"   ", U"z  "}, 0},
        {"carriage return and line feed", "ab\r\nc", {U"ab ", U"c  ", U"   "}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VtScreen screen(3, 3);
        screen.apply(c.bytes);
        EXPECT_TRUE(screen.faults.empty());
        for (int row = 0; row < 3; ++row) {
            EXPECT_TRUE(screen.row_text(row) == c.rows[static_cast<std::size_t>(row)])
                << "row " << row;
        }
        EXPECT_EQ(screen.wraps, c.wraps);
    }
}

TEST(VtScreen, ReadsTheColoursOfEachForm) {
    struct Case {
        std::string bytes;
        VtColour foreground;
        VtColour background;
    };
    const Case cases[] = {
        {"\x1b[38;2;1;2;3;48;5;200mA", {Kind::Rgb, 0x010203}, {Kind::Xterm256, 200}},
        {"\x1b[48;2;255;0;16m\x1b[38;5;16mA", {Kind::Xterm256, 16}, {Kind::Rgb, 0xFF0010}},
        {"\x1b[31;104mA", {Kind::Ansi, 1}, {Kind::Ansi, 12}},
        {"\x1b[97;40mA", {Kind::Ansi, 15}, {Kind::Ansi, 0}},
        {"\x1b[37;47m\x1b[0mA", {}, {}},
        {"\x1b[32;42m\x1b[mA", {}, {}},
        {"\x1b[33;43m\x1b[39mA", {}, {Kind::Ansi, 3}},
    };
    for (const Case& c : cases) {
        VtScreen screen(2, 1);
        screen.apply(c.bytes);
        EXPECT_TRUE(screen.faults.empty());
        EXPECT_EQ(screen.cell(0, 0), (VtCell{U'A', c.foreground, c.background}));
    }
}

// The alternate screen is entered cleared, with the cursor saved, and left for the screen as it
// was, the cursor put back; status requests are counted, for the terminal to answer.
TEST(VtScreen, KeepsTheScreenBehindTheAlternateOne) {
    VtScreen screen(3, 2);
    screen.apply("ab\x1b[?1049h\x1b[?25l\x1b[?7l");
    EXPECT_TRUE(screen.alternate);
    EXPECT_EQ(screen.row_text(0), U"   ");
    screen.apply("\x1b[2;1Hxyz\x1b[5n\x1b[?7h\x1b[?25h\x1b[?1049l");
    EXPECT_TRUE(screen.faults.empty()) << screen.faults.front();
    EXPECT_FALSE(screen.alternate);
    EXPECT_EQ(screen.row_text(0), U"ab ");
    EXPECT_EQ(screen.row_text(1), U"   ");
    EXPECT_EQ(screen.row(), 0);
    EXPECT_EQ(screen.column(), 2);
    EXPECT_EQ(screen.status_requests, 1);
}

TEST(VtScreen, NotesWhatATerminalWouldReadOtherwise) {
    const std::string faulty[] = {
        "\x1b[4;1H",           // below the screen
        "\x1b[1;0H",           // column 0
        "\x1b[1A",             // a sequence the game never writes
        "\x1b[38;5m",          // a colour cut short
        "\x1b[38;2;1;2;300m",  // a component out of range
        "\x1b[1m",             // bold
        "\x1b[?1000h",         // a mode the game never sets
        "\x1b[",               // cut short
        "\x01",                // a control character
        "\xE2\x96",            // a UTF-8 character cut short
    };
    for (const std::string& bytes : faulty) {
        VtScreen screen(3, 3);
        screen.apply(bytes);
        EXPECT_EQ(screen.faults.size(), 1u) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace garvok::test
