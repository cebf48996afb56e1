#include "platform/terminal/terminal_picture.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/base/utf8.h"
#include "platform/screen/charset.h"
#include "platform/screen/screen_image.h"
#include "platform/terminal/terminal_colours.h"

namespace garvok {

namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';
constexpr std::string_view kWholeRedraw = "\x1b[0m\x1b[2J";

// Each of the PC's colour components is 0x00, 0x55, 0xAA or 0xFF, so their top two bits tell
// the sixteen colours apart.
constexpr std::size_t rgb_key(std::uint32_t rgb) {
    return ((rgb >> 22) & 3) << 4 | ((rgb >> 14) & 3) << 2 | ((rgb >> 6) & 3);
}

constexpr std::array<std::uint8_t, 64> pc_colours_by_key() {
    std::array<std::uint8_t, 64> table{};
    for (std::size_t colour = 0; colour < kPcColours.size(); ++colour) {
        table[rgb_key(kPcColours[colour])] = static_cast<std::uint8_t>(colour);
    }
    return table;
}

constexpr std::array<std::uint8_t, 64> kPcColourOfKey = pc_colours_by_key();

constexpr bool every_pc_colour_has_its_own_key() {
    for (std::size_t colour = 0; colour < kPcColours.size(); ++colour) {
        if (kPcColourOfKey[rgb_key(kPcColours[colour])] != colour) {
            return false;
        }
    }
    return true;
}
static_assert(every_pc_colour_has_its_own_key());

int cells(TerminalSize size) {
    return size.columns * size.rows;
}

TerminalSize clamped(TerminalSize size) {
    return {std::clamp(size.columns, 0, TerminalPicture::kLargest.columns),
            std::clamp(size.rows, 0, TerminalPicture::kLargest.rows)};
}

}  // namespace

TerminalPicture::TerminalPicture(ColourDepth depth)
    : depth_(depth), screen_rgb_(kMaxScreenPixels), screen_pc_(Display::kWidth * Display::kHeight) {
    for (int colour = 0; colour < 16; ++colour) {
        const auto index = static_cast<std::size_t>(colour);
        append_colour_parameters(foreground_parameters_[index], depth, colour, true);
        append_colour_parameters(background_parameters_[index], depth, colour, false);
    }
    resize({});
}

void TerminalPicture::resize(TerminalSize size) {
    terminal_ = {std::max(size.columns, 0), std::max(size.rows, 0)};
    grid_ = clamped(terminal_);
    grid_left_ = (terminal_.columns - grid_.columns) / 2;
    grid_top_ = (terminal_.rows - grid_.rows) / 2;
    shown_.assign(static_cast<std::size_t>(cells(grid_)), blank(kDefaultColour));
    wanted_.assign(shown_.size(), blank(kDefaultColour));
    dirty_.assign(static_cast<std::size_t>(grid_.rows), Span{});
    out_.reserve(largest_frame_bytes(grid_));
    whole_pending_ = true;
}

void TerminalPicture::redraw_whole() {
    whole_pending_ = true;
}

bool TerminalPicture::too_small() const {
    return terminal_.columns < kSmallest.columns || terminal_.rows < kSmallest.rows;
}

std::string_view TerminalPicture::frame(const Display& display) {
    out_.clear();
    compose(display);
    if (whole_pending_) {
        start_whole_redraw();
    }
    write_changes();
    return out_;
}

// Every content picture (text, half blocks, the reduced picture) lies inside the middle
// kExact cells, and the cells around them are all the same blank, which change all together:
// in each row they take at most two cursor moves and two colour changes, and a byte each. A
// gap written again instead of a move takes no more than the move.
std::size_t TerminalPicture::largest_frame_bytes(TerminalSize size) {
    const TerminalSize grid = clamped(size);
    constexpr std::size_t kMove = 2 + 10 + 1 + 10 + 1;         // ESC [ row ; column H
    constexpr std::size_t kColours = 2 + 2 + 16 + 1 + 16 + 1;  // ESC [ 0 ; fg ; bg m
    constexpr std::size_t kCharacter = 4;
    const auto box = static_cast<std::size_t>(std::min(grid.columns, kExact.columns) *
                                              std::min(grid.rows, kExact.rows));
    const auto rows = static_cast<std::size_t>(grid.rows);
    // A gap is written on trial, and taken back when a move is shorter.
    constexpr std::size_t kGapOnTrial = kMove * (kColours + kCharacter);
    return kWholeRedraw.size() + box * (kMove + kColours + kCharacter) +
           rows * 2 * (kMove + kColours) + static_cast<std::size_t>(cells(grid)) + kGapOnTrial;
}

TerminalPicture::Cell TerminalPicture::blank(std::uint8_t background) {
    return {U' ', kUnseen, background};
}

TerminalPicture::Cell& TerminalPicture::wanted_cell(int row, int column) {
    return wanted_[static_cast<std::size_t>(row * grid_.columns + column)];
}

TerminalPicture::Area TerminalPicture::centred(int columns, int rows) const {
    return {(grid_.columns - columns) / 2, (grid_.rows - rows) / 2, columns, rows};
}

TerminalPicture::Layout TerminalPicture::layout_of(const Display& display) const {
    Layout layout;
    if (too_small()) {
        return layout;
    }
    const bool colour = depth_ != ColourDepth::Monochrome;
    layout.mode = display.mode();
    layout.columns = display.columns();
    layout.border = static_cast<std::uint8_t>(display.border_colour());
    layout.surround = colour ? layout.border : kDefaultColour;
    const bool exact_fits = grid_.columns >= kExact.columns && grid_.rows >= kExact.rows;
    const bool forty_columns = screen_image_size(display).width == Display::kWidth;
    if (display.in_graphics_mode()) {
        for (std::uint8_t value = 0; value < 4; ++value) {
            layout.pixel_colours[value] =
                static_cast<std::uint8_t>(display.colour_of_pixel_value(value));
        }
    }
    if (display.in_graphics_mode() && !exact_fits) {
        // The largest picture of 8 x 5 pixels at a time that fits, two pixels a cell.
        const int blocks = std::min(grid_.columns / 8, 2 * grid_.rows / 5);
        layout.kind = Layout::Kind::HalfBlocks;
        layout.width = 8 * blocks;
        layout.height = 5 * blocks;
    } else if (display.in_graphics_mode() || (colour && exact_fits && forty_columns)) {
        layout.kind = Layout::Kind::HalfBlocks;
        layout.width = Display::kWidth;
        layout.height = Display::kHeight;
    } else {
        layout.kind = Layout::Kind::Text;
    }
    return layout;
}

// Everything is composed anew after a resize, a whole redraw or a change of what the picture
// is laid out by (the mode, the colours around it and of the pixel values); otherwise only what
// changed on the emulated screen since the last frame.
void TerminalPicture::compose(const Display& display) {
    const Layout layout = layout_of(display);
    if (whole_pending_ || !(layout == layout_)) {
        layout_ = layout;
        compose_everything(display);
    } else if (layout_.kind != Layout::Kind::TooSmall && changes_.look(display)) {
        compose_changes(display);
    }
}

void TerminalPicture::compose_everything(const Display& display) {
    changes_.see(display);
    for (int row = 0; row < grid_.rows; ++row) {
        dirty_[static_cast<std::size_t>(row)] = {0, grid_.columns - 1};
    }
    if (layout_.kind == Layout::Kind::TooSmall) {
        compose_too_small_line();
        return;
    }
    std::fill(wanted_.begin(), wanted_.end(), blank(layout_.surround));
    if (layout_.kind == Layout::Kind::Text) {
        content_ = centred(kSmallest.columns, kSmallest.rows);
        for (int row = 1; row <= Display::kRows; ++row) {
            compose_text_cells(display, row, {1, display.columns()});
        }
        return;
    }
    lay_out_half_blocks();
    if (display.in_graphics_mode()) {
        for (int y = 0; y < Display::kHeight; ++y) {
            convert_pixels_to_pc_colours(display, y, {0, Display::kWidth - 1});
        }
    } else {
        convert_screen_to_pc_colours(display);
    }
    for (int row = 0; row < content_.rows; ++row) {
        compose_half_block_cells(row, {0, layout_.width - 1});
    }
}

void TerminalPicture::compose_changes(const Display& display) {
    if (layout_.kind == Layout::Kind::Text) {
        for (int row = 1; row <= Display::kRows; ++row) {
            compose_text_cells(display, row,
                               changes_.text_rows()[static_cast<std::size_t>(row - 1)]);
        }
        return;
    }
    std::fill(recompose_.begin(), recompose_.end(), Span{});
    if (display.in_graphics_mode()) {
        for (int y = 0; y < Display::kHeight; ++y) {
            const Span changed = changes_.pixel_rows()[static_cast<std::size_t>(y)];
            if (!changed.empty()) {
                convert_pixels_to_pc_colours(display, y, changed);
                recompose_pixels(changed, y, y);
            }
        }
    } else {
        // 40-column text in half blocks, changed while it is drawn: 8 x 8 pixels a character.
        convert_screen_to_pc_colours(display);
        for (int row = 0; row < Display::kRows; ++row) {
            const Span changed = changes_.text_rows()[static_cast<std::size_t>(row)];
            if (!changed.empty()) {
                recompose_pixels({(changed.first - 1) * Display::kCellSize,
                                  changed.last * Display::kCellSize - 1},
                                 row * Display::kCellSize, (row + 1) * Display::kCellSize - 1);
            }
        }
    }
    for (int row = 0; row < content_.rows; ++row) {
        compose_half_block_cells(row, recompose_[static_cast<std::size_t>(row)]);
    }
}

void TerminalPicture::compose_too_small_line() {
    std::fill(wanted_.begin(), wanted_.end(), blank(kDefaultColour));
    if (grid_.rows == 0) {
        return;
    }
    const int length = std::min(static_cast<int>(kTooSmallLine.size()), grid_.columns);
    const Area line = centred(length, 1);
    for (int i = 0; i < length; ++i) {
        const auto character = static_cast<char32_t>(kTooSmallLine[static_cast<std::size_t>(i)]);
        wanted_cell(line.top, line.left + i) =
            character == U' ' ? blank(kDefaultColour)
                              : Cell{character, kDefaultColour, kDefaultColour};
    }
}

// The text's cells of one row (1-based) from column `columns.first` to `columns.last`, each
// followed by blanks in its colours where 40 columns fill 80 cells.
void TerminalPicture::compose_text_cells(const Display& display, int row, Span columns) {
    if (columns.empty()) {
        return;
    }
    const bool colour = depth_ != ColourDepth::Monochrome;
    const int width = kSmallest.columns / display.columns();  // cells a character takes
    const int top = content_.top + row - 1;
    for (int column = columns.first; column <= columns.last; ++column) {
        const TextCell& text = display.cell(row, column);
        const auto foreground =
            colour ? static_cast<std::uint8_t>(text.foreground & 15) : kDefaultColour;
        const auto background =
            colour ? static_cast<std::uint8_t>(text.background & 15) : kDefaultColour;
        const char32_t character = cp437_to_unicode(text.character);
        const int left = content_.left + (column - 1) * width;
        wanted_cell(top, left) =
            character == U' ' ? blank(background) : Cell{character, foreground, background};
        for (int i = 1; i < width; ++i) {
            wanted_cell(top, left + i) = blank(background);
        }
    }
    const int first = content_.left + (columns.first - 1) * width;
    dirty_[static_cast<std::size_t>(top)].cover(
        first, first + (columns.last - columns.first + 1) * width - 1);
}

void TerminalPicture::convert_screen_to_pc_colours(const Display& display) {
    render_screen(display, screen_rgb_);
    for (std::size_t i = 0; i < screen_pc_.size(); ++i) {
        screen_pc_[i] = kPcColourOfKey[rgb_key(screen_rgb_[i])];
    }
}

void TerminalPicture::convert_pixels_to_pc_colours(const Display& display, int y, Span columns) {
    const auto start = static_cast<std::size_t>(y * Display::kWidth);
    const auto pixels = display.pixel_plane();
    for (auto x = static_cast<std::size_t>(columns.first);
         x <= static_cast<std::size_t>(columns.last); ++x) {
        screen_pc_[start + x] = layout_.pixel_colours[pixels[start + x]];
    }
}

// The picture of 320 x 200 pixels shown `width` x `height` pixels large in half blocks, each of
// them standing for a block of the emulated pixels and showing the colour that BlockColour
// picks from it; at 320 x 200 each block is one pixel, shown as it is. A last row of cells with
// only its upper pixel in the picture shows the border below it.
void TerminalPicture::lay_out_half_blocks() {
    const int width = layout_.width;
    const int height = layout_.height;
    content_ = centred(width, (height + 1) / 2);
    for (int x = 0; x <= width; ++x) {
        block_columns_[static_cast<std::size_t>(x)] = x * Display::kWidth / width;
    }
    for (int y = 0; y <= height; ++y) {
        block_rows_[static_cast<std::size_t>(y)] = y * Display::kHeight / height;
    }
    for (int x = 0; x < width; ++x) {
        for (int source = block_columns_[static_cast<std::size_t>(x)];
             source < block_columns_[static_cast<std::size_t>(x) + 1]; ++source) {
            pixel_of_column_[static_cast<std::size_t>(source)] = x;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int source = block_rows_[static_cast<std::size_t>(y)];
             source < block_rows_[static_cast<std::size_t>(y) + 1]; ++source) {
            pixel_of_row_[static_cast<std::size_t>(source)] = y;
        }
    }
    rule_ = BlockColour(layout_.border);
}

// The emulated pixels from `columns.first` to `columns.last` of rows `top` to `bottom` changed:
// the cells that show their blocks are composed again.
void TerminalPicture::recompose_pixels(Span columns, int top, int bottom) {
    const int first = pixel_of_column_[static_cast<std::size_t>(columns.first)];
    const int last = pixel_of_column_[static_cast<std::size_t>(columns.last)];
    const int first_row = pixel_of_row_[static_cast<std::size_t>(top)] / 2;
    const int last_row = pixel_of_row_[static_cast<std::size_t>(bottom)] / 2;
    for (int row = first_row; row <= last_row; ++row) {
        recompose_[static_cast<std::size_t>(row)].cover(first, last);
    }
}

// The cells of one row of the picture in half blocks, from picture column `columns.first` to
// `columns.last`.
void TerminalPicture::compose_half_block_cells(int row, Span columns) {
    if (columns.empty()) {
        return;
    }
    const bool exact = layout_.width == Display::kWidth && layout_.height == Display::kHeight;
    const auto shown = [&](int x, int y) {
        return exact ? screen_pc_[static_cast<std::size_t>(y * Display::kWidth + x)]
                     : block_colour(x, y);
    };
    const std::uint8_t border = layout_.border;
    Cell* const cells = &wanted_cell(content_.top + row, content_.left);
    for (int x = columns.first; x <= columns.last; ++x) {
        const std::uint8_t upper = shown(x, 2 * row);
        const std::uint8_t lower = 2 * row + 1 < layout_.height ? shown(x, 2 * row + 1) : border;
        cells[x] = half_block(upper, lower, border);
    }
    dirty_[static_cast<std::size_t>(content_.top + row)].cover(content_.left + columns.first,
                                                               content_.left + columns.last);
}

// The colour of the reduced picture's pixel (x, y), from the block of the 320 x 200 picture it
// stands for.
std::uint8_t TerminalPicture::block_colour(int x, int y) const {
    BlockColour::Counts counts{};
    const auto column = static_cast<std::size_t>(x);
    const auto row = static_cast<std::size_t>(y);
    for (int source_y = block_rows_[row]; source_y < block_rows_[row + 1]; ++source_y) {
        const std::uint8_t* const line =
            &screen_pc_[static_cast<std::size_t>(source_y * Display::kWidth)];
        for (int source_x = block_columns_[column]; source_x < block_columns_[column + 1];
             ++source_x) {
            ++counts[line[source_x]];
        }
    }
    return rule_.of(counts);
}

TerminalPicture::Cell TerminalPicture::half_block(std::uint8_t upper, std::uint8_t lower,
                                                  std::uint8_t background) const {
    if (depth_ == ColourDepth::Monochrome) {
        const bool upper_lit = upper != background;
        const bool lower_lit = lower != background;
        if (!upper_lit && !lower_lit) {
            return blank(kDefaultColour);
        }
        const char32_t character = !lower_lit ? kUpperHalf : !upper_lit ? kLowerHalf : kFullBlock;
        return {character, kDefaultColour, kDefaultColour};
    }
    if (upper == lower) {
        return blank(upper);
    }
    return {kUpperHalf, upper, lower};
}

void TerminalPicture::start_whole_redraw() {
    out_ += kWholeRedraw;
    std::fill(shown_.begin(), shown_.end(), blank(kDefaultColour));
    cursor_row_ = 0;
    cursor_column_ = 0;
    foreground_ = kDefaultColour;
    background_ = kDefaultColour;
    whole_pending_ = false;
}

void TerminalPicture::write_changes() {
    for (int row = 0; row < grid_.rows; ++row) {
        Span& dirty = dirty_[static_cast<std::size_t>(row)];
        const int terminal_row = grid_top_ + row + 1;
        for (int column = dirty.first; column <= dirty.last; ++column) {
            const auto index = static_cast<std::size_t>(row * grid_.columns + column);
            if (wanted_[index] == shown_[index]) {
                continue;
            }
            const int terminal_column = grid_left_ + column + 1;
            if ((terminal_row != cursor_row_ || terminal_column != cursor_column_) &&
                !rewrite_gap_to(row, column)) {
                move_cursor(terminal_row, terminal_column);
            }
            write_cell(wanted_[index]);
            shown_[index] = wanted_[index];
        }
        dirty = Span{};
    }
}

// Writes again the unchanged cells from the cursor up to `column` of the same row when they
// take no more bytes than the cursor move would: changes with short gaps go out as one run.
bool TerminalPicture::rewrite_gap_to(int row, int column) {
    const int terminal_row = grid_top_ + row + 1;
    const int first = cursor_column_ - grid_left_ - 1;  // the cursor's column in the grid
    if (cursor_row_ != terminal_row || cursor_column_ == 0 || first < 0 || first >= column) {
        return false;
    }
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
    out_.resize(start);
    foreground_ = foreground;
    background_ = background;
    cursor_column_ = grid_left_ + first + 1;
    return false;
}

// Writes the cell at the cursor.
void TerminalPicture::write_cell(const Cell& cell) {
    set_colours(cell);
    append_utf8(out_, cell.character);
    // At the last column the terminal holds a pending wrap: where the next character goes
    // depends on the terminal, so the next cell moves there explicitly.
    cursor_column_ = cursor_column_ == terminal_.columns ? 0 : cursor_column_ + 1;
}

std::size_t TerminalPicture::move_length(int row, int column) {
    const auto digits = [](int value) {
        std::size_t count = 1;
        for (; value >= 10; value /= 10) {
            ++count;
        }
        return count;
    };
    return 4 + digits(row) + digits(column);  // ESC [ row ; column H
}

void TerminalPicture::move_cursor(int row, int column) {
    out_ += "\x1b[";
    append_number(out_, row);
    out_ += ';';
    append_number(out_, column);
    out_ += 'H';
    cursor_row_ = row;
    cursor_column_ = column;
}

void TerminalPicture::set_colours(const Cell& cell) {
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
    if ((foreground_differs && cell.foreground == kDefaultColour) ||
        (background_differs && cell.background == kDefaultColour)) {
        separate();
        out_ += '0';
        foreground_ = kDefaultColour;
        background_ = kDefaultColour;
    }
    if (cell.foreground != kUnseen && cell.foreground != foreground_) {
        separate();
        out_ += foreground_parameters_[cell.foreground];
        foreground_ = cell.foreground;
    }
    if (cell.background != background_) {
        separate();
        out_ += background_parameters_[cell.background];
        background_ = cell.background;
    }
    out_ += 'm';
}

}  // namespace garvok
