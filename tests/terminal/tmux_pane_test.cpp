// The tmux harness on panes whose programs print known escape sequences: the cells come back
// with the colours and characters written, the half blocks as the pixels they stand for, and
// the pane's state (alternate screen, cursor, exit status, size) as the program left it.

#include "tests/terminal/tmux_pane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/terminal/pane_cells.h"

namespace garvok::test {
namespace {

using namespace std::chrono_literals;

// A pane that prints `text` and then waits for a line.
std::vector<std::string> printing(const std::string& text) {
    return {"sh", "-c", "printf '%s' \"$0\"; exec cat", text};
}

bool first_cell_written(const std::string& capture) {
    return !capture.empty() && capture[0] != ' ' && capture[0] != '\n';
}

struct ColourCase {
    std::string sequence;
    char32_t character;
    CellColour foreground;
    CellColour background;
};

TEST(TmuxPane, CellsComeBackWithTheColoursWritten) {
    const std::vector<ColourCase> cases = {
        {"\033[38;2;1;2;3;48;2;250;128;7m\u2580", U'\u2580', CellColour::rgb(0x010203),
         CellColour::rgb(0xFA8007)},
        {"\033[38;5;200;48;5;17mA", U'A', CellColour::numbered(200), CellColour::numbered(17)},
        {"\033[31;104mB", U'B', CellColour::numbered(1), CellColour::numbered(12)},
        {"\033[97;42mC", U'C', CellColour::numbered(15), CellColour::numbered(2)},
        {"\033[38;2;9;9;9;48;5;3m\033[39;49mD", U'D', {}, {}},
        {"\033[35;46m\033[0m\u00e9", U'\u00e9', {}, {}},
    };
    for (const ColourCase& c : cases) {
        TmuxPane pane(8, 2, printing(c.sequence));
        ASSERT_EQ(pane.failure(), "");
        std::string capture;
        ASSERT_TRUE(pane.wait_for_capture(first_cell_written, 20s, capture)) << capture;
        const PaneCells cells = decode_capture(capture, 8);
        ASSERT_EQ(cells.height(), 2) << capture;
        const Cell& cell = cells.at(0, 0);
        EXPECT_EQ(cell.character, c.character) << capture;
        EXPECT_EQ(describe(cell.foreground), describe(c.foreground)) << capture;
        EXPECT_EQ(describe(cell.background), describe(c.background)) << capture;
        EXPECT_TRUE(cells.unknown_codes.empty()) << capture;
        // The colours hold to the end of what was written, not beyond: the next cell is blank
        // in the colours the sequence left on.
        EXPECT_EQ(cells.at(0, 1).character, U' ');
    }
}

TEST(TmuxPane, HalfBlocksBecomeTwoPixelsEach) {
    // Upper half, lower half, full block and blank, each with its own pair of colours.
    const std::string picture =
        "\033[38;2;17;0;0;48;2;0;17;0m\u2580"
        "\033[38;2;0;0;17;48;2;34;0;0m\u2584"
        "\033[38;2;0;34;0;48;2;0;0;34m\u2588"
        "\033[38;2;51;0;0;48;2;0;51;0m ";
    TmuxPane pane(4, 1, printing(picture));
    ASSERT_EQ(pane.failure(), "");
    std::string capture;
    ASSERT_TRUE(pane.wait_for_capture(
        [](const std::string& text) {
            return text.find(' ') != std::string::npos && text.find("\u2588") != std::string::npos;
        },
        20s, capture))
        << capture;
    std::string problem;
    const auto pixels = half_block_pixels(decode_capture(capture, 4), problem);
    ASSERT_TRUE(pixels.has_value()) << problem << "\n" << capture;
    EXPECT_EQ(*pixels, (std::vector<std::uint32_t>{0x110000, 0x220000, 0x002200, 0x003300, 0x001100,
                                                   0x000011, 0x002200, 0x003300}));
}

TEST(TmuxPane, TellsTheScreenTheCursorTheSizeAndTheExitStatus) {
    TmuxPane pane(20, 4,
                  {"sh", "-c",
                   "printf 'before\\n\\033[?1049h\\033[?25lX'; read a; "
                   "printf '\\033[?25h\\033[?1049l'; read b; exit 3"});
    ASSERT_EQ(pane.failure(), "");
    PaneState state;
    ASSERT_TRUE(
        pane.wait_for_state([](const PaneState& s) { return s.alternate_screen; }, 20s, state));
    EXPECT_FALSE(state.cursor_shown);
    EXPECT_EQ(state.width, 20);
    EXPECT_EQ(state.height, 4);
    EXPECT_FALSE(state.dead);

    pane.send_keys({"Enter"});
    ASSERT_TRUE(
        pane.wait_for_state([](const PaneState& s) { return !s.alternate_screen; }, 20s, state));
    EXPECT_TRUE(state.cursor_shown);
    std::string capture;
    ASSERT_TRUE(pane.wait_for_capture(
        [](const std::string& text) { return text.rfind("before", 0) == 0; }, 20s, capture))
        << capture;

    pane.resize(30, 6);
    ASSERT_TRUE(pane.wait_for_state([](const PaneState& s) { return s.width == 30; }, 20s, state));
    EXPECT_EQ(state.height, 6);

    pane.send_keys({"Enter"});
    ASSERT_TRUE(pane.wait_for_state([](const PaneState& s) { return s.ended(); }, 20s, state));
    EXPECT_EQ(state.dead_status, 3);
}

}  // namespace
}  // namespace garvok::test
