/*
 * Turns the cells composed for an update into one string of terminal escape sequences. write()
 * empties out_, clears the screen first if asked, and has write_changes() walk the dirty columns
 * and write the cells that differ from shown_. shown_, the cursor position and the two colours
 * model the terminal as the bytes so far leave it, so a helper that appends bytes updates the
 * model too. resize() comes first, as it sizes shown_ to the grid.
 */
#include "platform/hosts/terminal/cell_writer.h"

#include <algorithm>

#include "platform/machine/base/utf8.h"

namespace garvok {

void CellWriter::resize(int terminal_columns, TerminalSize grid, int left, int top,
                        std::size_t most_bytes) {
    terminal_columns_ = terminal_columns;
    grid_ = grid;
    grid_left_ = left;
    grid_top_ = top;
    shown_.assign(static_cast<std::size_t>(grid.columns * grid.rows),
                  TerminalCell::blank(TerminalCell::kDefaultColour));
    // write() clears the string but keeps this room, so an update of up to most_bytes needs no new
    // allocation.
    out_.reserve(most_bytes);
}

std::string_view CellWriter::write(CellGrid& wanted, bool whole) {
    out_.clear();
    if (whole) {
        start_whole_redraw();
    }
    write_changes(wanted);
    return out_;
}

void CellWriter::start_whole_redraw() {
    out_ += kWholeRedraw;
    std::fill(shown_.begin(), shown_.end(), TerminalCell::blank(TerminalCell::kDefaultColour));
    // Erasing the screen leaves the cursor where it was, so its place counts as unknown and the
    // first cell written gets an explicit move.
    cursor_row_ = 0;
    cursor_column_ = 0;
    foreground_ = TerminalCell::kDefaultColour;
    background_ = TerminalCell::kDefaultColour;
}

void CellWriter::write_changes(CellGrid& wanted) {
    for (int row = 0; row < grid_.rows; ++row) {
        CellGrid::Span& dirty = wanted.dirty[static_cast<std::size_t>(row)];
        const int terminal_row = grid_top_ + row + 1;
        const auto start = static_cast<std::size_t>(row * grid_.columns);
        const TerminalCell* const wanted_row = wanted.cells.data() + start;
        TerminalCell* const shown_row = shown_.data() + start;
        for (int column = dirty.first; column <= dirty.last; ++column) {
            const TerminalCell cell = wanted_row[column];
            if (cell == shown_row[column]) {
                continue;
            }
            const int terminal_column = grid_left_ + column + 1;
            if ((terminal_row != cursor_row_ || terminal_column != cursor_column_) &&
                !rewrite_gap_to(row, column)) {
                move_cursor(terminal_row, terminal_column);
            }
            write_cell(cell);
            shown_row[column] = cell;
        }
        dirty = CellGrid::Span{};
    }
}

// Writes again the unchanged cells from the cursor up to `column` of the same row when they
// take no more bytes than the cursor move would: changes with short gaps go out as one run.
bool CellWriter::rewrite_gap_to(int row, int column) {
    const int terminal_row = grid_top_ + row + 1;
    const int first = cursor_column_ - grid_left_ - 1;  // the cursor's column in the grid
    if (cursor_row_ != terminal_row || cursor_column_ == 0 || first < 0 || first >= column) {
        return false;
    }
    // With the cursor at row 5, column 10 and the target at column 14, the move ESC[5;14H takes 7
    // bytes. The 4 cells between cost 4 bytes as ASCII in the current colours and win, but 12 as
    // three-byte characters and lose.
    const std::size_t move = move_length(terminal_row, grid_left_ + column + 1);
    if (static_cast<std::size_t>(column - first) > move) {
        return false;  // a cell takes a byte at least
    }
    const std::size_t start = out_.size();
    const std::uint8_t foreground = foreground_;
    const std::uint8_t background = background_;
    for (int gap = first; gap < column; ++gap) {
        write_cell(shown_[static_cast<std::size_t>(row * grid_.columns + gap)]);
    }
    if (out_.size() - start <= move) {
        return true;
    }
    // The attempt cost too much, so its bytes and its effect on the model are undone; cursor_row_
    // needs no restoring because write_cell() leaves it alone.
    out_.resize(start);
    foreground_ = foreground;
    background_ = background;
    cursor_column_ = grid_left_ + first + 1;
    return false;
}

// Writes the cell at the cursor.
void CellWriter::write_cell(const TerminalCell& cell) {
    set_colours(cell);
    append_utf8(out_, cell.character);
    // At the last column the terminal holds a pending wrap: where the next character goes
    // depends on the terminal, so the next cell moves there explicitly.
    cursor_column_ = cursor_column_ == terminal_columns_ ? 0 : cursor_column_ + 1;
}

// Has to count exactly the bytes that move_cursor() appends: row 12, column 105 gives 4 + 2 + 3 =
// 9.
std::size_t CellWriter::move_length(int row, int column) {
    const auto digits = [](int value) {
        std::size_t count = 1;
        for (; value >= 10; value /= 10) {
            ++count;
        }
        return count;
    };
    return 4 + digits(row) + digits(column);  // ESC [ row ; column H
}

void CellWriter::move_cursor(int row, int column) {
    out_ += "\x1b[";
    append_number(out_, row);
    out_ += ';';
    append_number(out_, column);
    out_ += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

void CellWriter::set_colours(const TerminalCell& cell) {
    constexpr std::uint8_t kUnseen = TerminalCell::kUnseen;
    constexpr std::uint8_t kDefaultColour = TerminalCell::kDefaultColour;
    // A blank's foreground is not visible, so it asks for no change and the colour in force stays
    // for the next character.
    const bool foreground_differs = cell.foreground != kUnseen && cell.foreground != foreground_;
    const bool background_differs = cell.background != background_;
    if (!foreground_differs && !background_differs) {
        return;
    }
    out_ += "\x1b[";
    bool first = true;
    const auto separate = [&] {
        if (!first) {
            out_ += ';';
        }
        first = false;
    };
    // The default colours are reached through SGR 0, which resets both at once. Going from
    // foreground 7 on background 1 to 7 on the default thus appends 0 and then foreground 7 again,
    // which is why the tests below compare with the updated members and not with the two flags
    // above.
    if ((foreground_differs && cell.foreground == kDefaultColour) ||
        (background_differs && cell.background == kDefaultColour)) {
        separate();
        out_ += '0';
        foreground_ = kDefaultColour;
        background_ = kDefaultColour;
    }
    if (cell.foreground != kUnseen && cell.foreground != foreground_) {
        separate();
        out_ += palette_.foreground(cell.foreground);
        foreground_ = cell.foreground;
    }
    if (cell.background != background_) {
        separate();
        out_ += palette_.background(cell.background);
        background_ = cell.background;
    }
    out_ += 'm';
}

}  // namespace garvok
