#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_cells.h"
#include "platform/hosts/terminal/terminal_colours.h"

namespace garvok {

// The ANSI/VT bytes that bring the terminal from the cells it shows to the cells wanted: only
// the cells composed and changed, with the fewest cursor moves and colour changes it finds (a
// short gap of unchanged cells is written again where that takes fewer bytes than a move).
// Pure: the caller writes the bytes. An update allocates nothing once the buffer is reserved.
class CellWriter {
public:
    // Clears the terminal's screen and its colours before a whole redraw.
    static constexpr std::string_view kWholeRedraw = "\x1b[0m\x1b[2J";

    explicit CellWriter(ColourDepth depth) : palette_(TerminalPalette::of(depth)) {}

    // The terminal's width, and the grid of cells drawn in it from `left`, `top` (0-based); the
    // terminal counts as blank. `most_bytes` is the longest update to make room for.
    void resize(int terminal_columns, TerminalSize grid, int left, int top, std::size_t most_bytes);

    // The bytes that bring the terminal to the cells `wanted` composed (all of them, after a
    // clear of the whole screen, when `whole`), which count as written: `wanted.dirty` is left
    // empty. Valid until the next call.
    std::string_view write(CellGrid& wanted, bool whole);

private:
    // A colour the terminal's cursor has, besides the cells' own: not known.
    static constexpr std::uint8_t kUnknown = 18;

    void start_whole_redraw();
    void write_changes(CellGrid& wanted);
    bool rewrite_gap_to(int row, int column);
    void write_cell(const TerminalCell& cell);
    static std::size_t move_length(int row, int column);
    void move_cursor(int row, int column);
    void set_colours(const TerminalCell& cell);

    const TerminalPalette& palette_;
    int terminal_columns_ = 0;
    TerminalSize grid_{};
    int grid_left_ = 0;
    int grid_top_ = 0;
    std::vector<TerminalCell> shown_;  // what the terminal shows
    std::string out_;

    // The terminal's cursor (1-based; 0: not known) and colours as the bytes so far leave them.
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    std::uint8_t foreground_ = kUnknown;
    std::uint8_t background_ = kUnknown;
};

}  // namespace garvok
