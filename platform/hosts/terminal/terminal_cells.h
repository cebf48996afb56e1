#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hosts/terminal/screen_changes.h"

namespace garvok {

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

// One character cell of the terminal: its character and its colours, each a PC colour (0 to
// 15) or one of the terminal's own below.
struct TerminalCell {
    // The terminal's own colour (after SGR 0), and a blank's foreground, which shows nowhere.
    static constexpr std::uint8_t kDefaultColour = 16;
    static constexpr std::uint8_t kUnseen = 17;

    char32_t character = U' ';
    std::uint8_t foreground = kUnseen;
    std::uint8_t background = kDefaultColour;
    bool operator==(const TerminalCell&) const = default;

    static constexpr TerminalCell blank(std::uint8_t background_colour) {
        return {U' ', kUnseen, background_colour};
    }
};

// The cells of the grid drawn in the terminal, row by row, and in each row the columns that a
// update composed since they were last written.
struct CellGrid {
    using Span = ScreenChanges::Span;

    TerminalSize size;
    std::vector<TerminalCell> cells;
    std::vector<Span> dirty;

    // Blank cells in the terminal's own colours, none composed.
    void resize(TerminalSize grid_size) {
        size = grid_size;
        cells.assign(static_cast<std::size_t>(size.columns * size.rows),
                     TerminalCell::blank(TerminalCell::kDefaultColour));
        dirty.assign(static_cast<std::size_t>(size.rows), Span{});
    }
    TerminalCell& at(int row, int column) {
        return cells[static_cast<std::size_t>(row * size.columns + column)];
    }
    const TerminalCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * size.columns + column)];
    }
};

}  // namespace garvok
