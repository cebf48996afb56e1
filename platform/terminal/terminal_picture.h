#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/display.h"
#include "platform/terminal/block_colour.h"
#include "platform/terminal/screen_changes.h"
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
    static constexpr std::string_view kTooSmallLine =
        "Make the terminal at least 80 x 25 to play, or press ESC to quit";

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

    // What the picture is laid out by: when any of it changes, everything is composed anew.
    struct Layout {
        enum class Kind : std::uint8_t { TooSmall, Text, HalfBlocks };
        Kind kind = Kind::TooSmall;
        ScreenMode mode = ScreenMode::Text;
        int columns = 0;  // the text's
        int width = 0;    // half blocks: the picture's pixels
        int height = 0;
        std::uint8_t border = 0;                      // the PC colour around the picture
        std::uint8_t surround = 0;                    // and the cells' colour there
        std::array<std::uint8_t, 4> pixel_colours{};  // graphics: each value's PC colour
        bool operator==(const Layout&) const = default;
    };
    using Span = ScreenChanges::Span;

    static Cell blank(std::uint8_t background);
    Cell& wanted_cell(int row, int column);
    Area centred(int columns, int rows) const;
    Layout layout_of(const Display& display) const;
    void compose(const Display& display);
    void compose_everything(const Display& display);
    void compose_changes(const Display& display);
    void compose_too_small_line();
    void compose_text_cells(const Display& display, int row, Span columns);
    void convert_screen_to_pc_colours(const Display& display);
    void convert_pixels_to_pc_colours(const Display& display, int y, Span columns);
    void lay_out_half_blocks();
    void recompose_pixels(Span columns, int top, int bottom);
    void compose_half_block_cells(int row, Span columns);
    std::uint8_t block_colour(int x, int y) const;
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
    std::vector<Span> dirty_;   // the cells of each row that this frame composed
    Layout layout_;             // of the last frame
    Area content_;              // where the text or the half blocks lie in the grid

    std::vector<std::uint32_t> screen_rgb_;
    std::vector<std::uint8_t> screen_pc_;  // the 320 x 200 picture as PC colours
    ScreenChanges changes_;
    // Half blocks: where the block of emulated pixels that each column and row of the picture's
    // pixels stands for begins (the last entry: where the last block ends), the picture's pixel
    // that each emulated column and row lies in, and the rows of cells to compose again.
    std::array<int, Display::kWidth + 1> block_columns_{};
    std::array<int, Display::kHeight + 1> block_rows_{};
    std::array<int, Display::kWidth> pixel_of_column_{};
    std::array<int, Display::kHeight> pixel_of_row_{};
    std::array<Span, (Display::kHeight + 1) / 2> recompose_{};
    BlockColour rule_{0};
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
