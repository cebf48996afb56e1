#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/hosts/terminal/block_colour.h"
#include "platform/hosts/terminal/screen_changes.h"
#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_cells.h"
#include "platform/hosts/terminal/too_small_request.h"
#include "platform/machine/screen/display.h"

namespace garvok {

// The cells that show the emulated screen in the terminal's grid, composed from the screen's
// PC colours: the text cells' own, and the colour each pixel value stands for. Only what
// changed on the screen since the last update is composed again, unless the picture's layout
// changed (see TerminalPicture for how the screen is drawn). Every buffer is made by the
// constructor and resize(); composing allocates nothing.
class CellComposer {
public:
    // The smallest terminal the screen is drawn in, and the one it is drawn pixel-exact in.
    static constexpr TerminalSize kSmallest{80, 25};
    static constexpr TerminalSize kExact{320, 100};

    explicit CellComposer(ColourDepth depth);

    // The terminal's size and the grid of cells drawn in it (the terminal's, at most the
    // largest drawn). The next update is composed whole.
    void resize(TerminalSize terminal, TerminalSize grid);
    bool too_small() const;

    // Composes the cells of this update: everything when `whole`, or when what the picture is
    // laid out by changed; else what changed on the screen since the last update, all of it in
    // `drawn` (ScreenChanges::look).
    void compose(const Display& display, bool whole, const ScreenArea& drawn);

    // The cells wanted, and in each row which of them were composed since they were written.
    CellGrid& cells() { return wanted_; }
    // Where the picture lies in the grid, as the last update composed it; none while the terminal
    // is too small.
    int picture_left() const { return content_.left; }
    int picture_columns() const { return too_small() ? 0 : content_.columns; }
    int picture_bottom() const { return content_.top + content_.rows; }  // the row below it

private:
    using Span = ScreenChanges::Span;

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
        bool text_as_characters = false;  // graphics: the text's cells as their characters
        bool operator==(const Layout&) const = default;
    };

    Area centred(int columns, int rows) const;
    Layout layout_of(const Display& display) const;
    void compose_everything(const Display& display);
    void compose_changes(const Display& display);
    void compose_too_small_request();
    void compose_text_cells(const Display& display, int row, Span columns);
    void compose_text_pixels(const Display& display, int row, Span columns);
    void compose_pixels(const Display& display, int y, Span columns);
    void lay_out_half_blocks();
    void recompose_pixels(Span columns, int top, int bottom);
    void compose_half_block_cells(int row, Span columns);
    std::uint8_t block_colour(int x, int y) const;
    // Graphics text shown as characters: a run of the text's cells on one row that reads as
    // one string, from column `first` (0-based), `count` cells.
    struct TextRun {
        int first = 0;
        int count = 0;
        bool operator==(const TextRun&) const = default;
    };
    // The runs of one row, from the left. Runs are apart by at least one cell, so a row of 40
    // cells holds at most 20.
    struct TextRuns {
        std::array<TextRun, (Display::kGraphicsColumns + 1) / 2> runs{};
        int count = 0;
        bool operator==(const TextRuns&) const = default;
    };

    Area text_cell_area(int row, int column) const;
    Area text_run_area(int row, const TextRun& run) const;
    void see_text_characters(const Display& display, bool mark_changes);
    bool text_letter(int row, int column) const;
    bool text_blank(int row, int column) const;
    TextRuns text_runs_of(int row) const;
    void see_text_runs(bool mark_changes);
    void compose_text_characters(bool everything);
    void compose_text_run(int row, const TextRun& run, std::uint8_t ink, std::uint8_t paper);
    void compose_blank_text_area(const Area& area, std::uint8_t paper);
    bool recomposed(const Area& area) const;
    TerminalCell half_block(std::uint8_t upper, std::uint8_t lower, std::uint8_t background) const;

    const ColourDepth depth_;
    TerminalSize terminal_{};
    CellGrid wanted_;  // what this update shows
    Layout layout_;    // of the last update
    Area content_;     // where the text or the half blocks lie in the grid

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
    TooSmallRequest request_;
    // Graphics text shown as characters: the character each cell of the 25 x 40 text grid
    // shows, row by row; kNoCharacter where the cell shows its pixels.
    static constexpr std::int16_t kNoCharacter = -1;
    std::array<std::int16_t, Display::kRows * Display::kGraphicsColumns> text_characters_{};
    // And the runs each row of them makes, as the last update showed them.
    std::array<TextRuns, Display::kRows> text_runs_{};
};

}  // namespace garvok
