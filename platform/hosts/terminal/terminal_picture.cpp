#include "platform/hosts/terminal/terminal_picture.h"

#include <algorithm>

namespace garvok {

namespace {

int cells(TerminalSize size) {
    return size.columns * size.rows;
}

TerminalSize clamped(TerminalSize size) {
    return {std::clamp(size.columns, 0, TerminalPicture::kLargest.columns),
            std::clamp(size.rows, 0, TerminalPicture::kLargest.rows)};
}

}  // namespace

TerminalPicture::TerminalPicture(ColourDepth depth) : composer_(depth), writer_(depth) {
    resize({});
}

void TerminalPicture::resize(TerminalSize size) {
    terminal_ = {std::max(size.columns, 0), std::max(size.rows, 0)};
    const TerminalSize grid = clamped(terminal_);
    composer_.resize(terminal_, grid);
    writer_.resize(terminal_.columns, grid, (terminal_.columns - grid.columns) / 2,
                   (terminal_.rows - grid.rows) / 2, largest_update_bytes(grid));
    whole_pending_ = true;
}

void TerminalPicture::redraw_whole() {
    whole_pending_ = true;
}

bool TerminalPicture::too_small() const {
    return composer_.too_small();
}

void TerminalPicture::set_status_line(std::string_view line) {
    const std::size_t length = std::min(line.size(), status_line_.size());
    recompose_pending_ = recompose_pending_ || (status_length_ > 0 && length == 0);
    std::copy_n(line.begin(), length, status_line_.begin());
    status_length_ = length;
}

std::string_view TerminalPicture::update(const Display& display) {
    return update(display, ScreenChanges::kEverything);
}

std::string_view TerminalPicture::update(const Display& display, const ScreenArea& drawn) {
    composer_.compose(display, whole_pending_ || recompose_pending_, drawn);
    compose_status_line();
    const std::string_view bytes = writer_.write(composer_.cells(), whole_pending_);
    whole_pending_ = false;
    recompose_pending_ = false;
    return bytes;
}

// The status line, in the terminal's own colours, across the picture's width in the row below
// it; only where that row is free, never over the picture.
void TerminalPicture::compose_status_line() {
    CellGrid& cells = composer_.cells();
    const int row = composer_.picture_bottom();
    const int columns = composer_.picture_columns();
    if (status_length_ == 0 || columns == 0 || row >= cells.size.rows) {
        return;
    }
    const int left = composer_.picture_left();
    for (int column = 0; column < columns; ++column) {
        const auto at = static_cast<std::size_t>(column);
        const char c = at < status_length_ ? status_line_[at] : ' ';
        cells.at(row, left + column) = {c >= ' ' && c <= '~' ? static_cast<char32_t>(c) : U' ',
                                        TerminalCell::kDefaultColour, TerminalCell::kDefaultColour};
    }
    cells.dirty[static_cast<std::size_t>(row)].cover(left, left + columns - 1);
}

// Every content picture (text, half blocks, the reduced picture) lies inside the middle
// kExact cells, and the cells around them are all the same blank, which change all together:
// in each row they take at most two cursor moves and two colour changes, and a byte each. A
// gap written again instead of a move takes no more than the move.
std::size_t TerminalPicture::largest_update_bytes(TerminalSize size) {
    const TerminalSize grid = clamped(size);
    constexpr std::size_t kMove = 2 + 10 + 1 + 10 + 1;         // ESC [ row ; column H
    constexpr std::size_t kColours = 2 + 2 + 16 + 1 + 16 + 1;  // ESC [ 0 ; fg ; bg m
    constexpr std::size_t kCharacter = 4;
    const auto box = static_cast<std::size_t>(std::min(grid.columns, kExact.columns) *
                                              std::min(grid.rows, kExact.rows));
    const auto rows = static_cast<std::size_t>(grid.rows);
    // A gap is written on trial, and taken back when a move is shorter.
    constexpr std::size_t kGapOnTrial = kMove * (kColours + kCharacter);
    return CellWriter::kWholeRedraw.size() + box * (kMove + kColours + kCharacter) +
           rows * 2 * (kMove + kColours) + static_cast<std::size_t>(cells(grid)) + kGapOnTrial;
}

}  // namespace garvok
