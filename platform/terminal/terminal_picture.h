#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/terminal/block_colour.h"
#include "platform/terminal/terminal_capabilities.h"

namespace garvok {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

// The emulated screen as a terminal shows it, in character cells, and the ANSI/VT bytes that
// bring the terminal from the last frame it was sent to this one. Pure: the host writes the
// bytes. Every buffer is made by the constructor and resize(); a frame allocates nothing.
//
// How the screen is drawn, centred, with the cells around it in the border colour:
// - graphics mode and 40-column text in a terminal of at least kExact: pixel-exact in upper
//   half blocks, each cell the pixel above as its foreground and the one below as background;
// - graphics mode in a smaller terminal: reduced to the largest 16:10 picture that fits (8 x 5
//   pixels at a time, two a cell, in half blocks too), each pixel in the colour that stands out
//   most of the block of emulated pixels it stands for (BlockColour);
// - text: as its characters in 80 x 25 cells, a 40-column character followed by a blank in its
//   colours; so too 40-column text in a colour terminal smaller than kExact;
// - below kSmallest: nothing but kTooSmallLine, centred.
// A monochrome terminal is told no colour at all: text is its characters alone, graphics lit
// and unlit half blocks (a pixel is lit where it is not the background colour).
class TerminalPicture {
public:
    static constexpr TerminalSize kExact{320, 100};
    static constexpr TerminalSize kSmallest{80, 25};
    // A larger terminal is drawn as this size, in its middle.
    static constexpr TerminalSize kLargest{1000, 500};
    static constexpr std::string_view kTooSmallLine = "Make the terminal at least 80 x 25 to play";

    explicit TerminalPicture(ColourDepth depth);

    // The terminal's size in cells; the next frame is drawn whole.
    void resize(TerminalSize size);
    // The next frame is drawn whole: after anything that spoilt the terminal's screen.
    void redraw_whole();
    bool too_small() const;

    // The bytes for this frame: only the cells that changed since the last frame (all of them
    // after resize or redraw_whole), nothing when nothing changed. Valid until the next call.
    std::string_view frame(const Display& display);

    // The most bytes one frame can take in a terminal of this size.
    static std::size_t largest_frame_bytes(TerminalSize size);

private:
    // Colours of a cell besides the PC's 16: the terminal's own (after SGR 0), and a blank's
    // foreground, which shows nowhere.
    static constexpr std::uint8_t kDefaultColour = 16;
    static constexpr std::uint8_t kUnseen = 17;
    static constexpr std::uint8_t kUnknown = 18;  // the terminal's colour is not known

    struct Cell {
        char32_t character = U' ';
        std::uint8_t foreground = kUnseen;
        std::uint8_t background = kDefaultColour;
        bool operator==(const Cell&) const = default;
    };
    struct Area {
        int left = 0;
        int top = 0;
        int columns = 0;
        int rows = 0;
    };

    static Cell blank(std::uint8_t background);
    Cell& wanted_cell(int row, int column);
    void compose(const Display& display);
    void compose_too_small_line();
    void compose_text(const Display& display);
    void compose_half_blocks(const Display& display, int width, int height);
    Area centred(int columns, int rows) const;
    void convert_screen_to_pc_colours(const Display& display);
    std::uint8_t block_colour(const BlockColour& rule, int x, int y) const;
    Cell half_block(std::uint8_t upper, std::uint8_t lower, std::uint8_t background) const;

    void start_whole_redraw();
    void write_changes();
    bool rewrite_gap_to(int row, int column);
    void write_cell(const Cell& cell);
    static std::size_t move_length(int row, int column);
    void move_cursor(int row, int column);
    void set_colours(const Cell& cell);

    const ColourDepth depth_;
    TerminalSize terminal_{};
    TerminalSize grid_{};  // the cells drawn: the terminal, at most kLargest
    int grid_left_ = 0;    // where the grid starts in the terminal
    int grid_top_ = 0;
    bool whole_pending_ = true;

    std::vector<Cell> shown_;   // what the terminal shows
    std::vector<Cell> wanted_;  // what this frame shows
    std::vector<std::uint32_t> screen_rgb_;
    std::vector<std::uint8_t> screen_pc_;  // the 320 x 200 picture as PC colours
    // Where the block of emulated pixels that each column and row of pixels stands for begins;
    // the last entry is where the last block ends.
    std::array<int, Display::kWidth + 1> block_columns_{};
    std::array<int, Display::kHeight + 1> block_rows_{};
    std::string out_;

    // The terminal's cursor (1-based; 0: not known) and colours as the bytes so far leave them.
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    std::uint8_t foreground_ = kUnknown;
    std::uint8_t background_ = kUnknown;
    std::array<std::string, 16> foreground_parameters_;
    std::array<std::string, 16> background_parameters_;
};

}  // namespace garvok
