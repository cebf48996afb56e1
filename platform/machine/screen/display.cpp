/*
 * Keeps an emulated PC screen in memory, as a grid of text cells and a plane of one-byte pixels,
 * of which the current mode shows one. A drawing service checks mode and arguments first, then
 * changes cells or pixels, adds the rectangle it touched to a running area and tells the observer
 * once at the end. The host later collects that area, which empties it. Printing goes through a
 * cursor shared by both modes, while lines and boxes leave the pen and its colour set for whatever
 * draws next.
 */
#include "platform/machine/screen/display.h"

#include <algorithm>

#include "platform/machine/error.h"
#include "platform/machine/screen/charset.h"
#include "platform/machine/screen/pixel_arguments.h"

namespace garvok {

namespace {

// Callers place this ahead of their first assignment, so a refused call leaves the screen as it
// was.
void require(bool condition) {
    if (!condition) {
        raise_illegal_function_call();
    }
}

bool in_range(int value, int low, int high) {
    return value >= low && value <= high;
}

// For each row of a glyph, its eight pixels as print_text draws them in graphics mode (a lit
// pixel is value 3, an unlit one 0), leftmost first, as the bytes of the pixel plane hold them.
using GlyphRowPixels = std::array<std::uint8_t, Display::kCellSize>;
// Indexed by a glyph's row byte: 0x81 gives 3, 0, 0, 0, 0, 0, 0, 3. Having the pixels ready lets
// character_shown compare a row as eight bytes instead of testing bits.
constexpr std::array<GlyphRowPixels, 256> glyph_row_pixels() {
    std::array<GlyphRowPixels, 256> rows{};
    for (std::size_t bits = 0; bits < rows.size(); ++bits) {
        for (std::size_t c = 0; c < Display::kCellSize; ++c) {
            rows[bits][c] = ((bits >> (7 - c)) & 1) != 0 ? Display::kDefaultColour : 0;
        }
    }
    return rows;
}
constexpr std::array<GlyphRowPixels, 256> kGlyphRowPixels = glyph_row_pixels();

}  // namespace

// clear_text also marks the whole picture as drawn, so the first take_drawn covers all of it. The
// character records need their own fill because their zero default would read as character 0
// having been drawn.
Display::Display(ScreenObserver* observer) : observer_(observer) {
    clear_text(pc_colour::kLightGrey, pc_colour::kBlack);
    drawn_characters_.fill(kNoCharacter);
}

// Takes the widest picture, 640 x 200, whatever the mode; take_drawn cuts it to the real width.
void Display::drawn_everything() {
    drawn_ = {0, 0, kMaxColumns * kCellSize - 1, kHeight - 1};
}

ScreenArea Display::take_drawn() {
    ScreenArea area = drawn_;
    drawn_ = {};
    // Clipping happens here and not when drawing, because the mode may have changed in between. A
    // right edge of 639 becomes 319 in graphics or 40-column text; an empty area keeps its right
    // edge of -1 and stays empty.
    const int right = (in_graphics_mode() ? kWidth : columns_ * kCellSize) - 1;
    area.right = std::min(area.right, right);
    return area;
}

void Display::screen_changed() {
    if (observer_ != nullptr) {
        observer_->screen_changed();
    }
}

void Display::require_graphics_mode() const {
    require(in_graphics_mode());
}

// Rows lie 80 cells apart even in 40-column text, so row 2, column 1 is always index 80. The
// position is not range-checked.
const TextCell& Display::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1))];
}

// The record only says which character to look for. Lines, boxes and direct pixel writes do not
// update it, so the cell's 64 pixels are compared with the glyph before the answer is given. A
// position outside the grid gives none, not an error.
std::optional<std::uint8_t> Display::character_shown(int row, int column) const {
    if (!in_graphics_mode() || !in_range(row, 1, kRows) || !in_range(column, 1, kGraphicsColumns)) {
        return std::nullopt;
    }
    const std::int16_t drawn =
        drawn_characters_[static_cast<std::size_t>((row - 1) * kGraphicsColumns + (column - 1))];
    if (drawn == kNoCharacter) {
        return std::nullopt;
    }
    const auto character = static_cast<std::uint8_t>(drawn);
    const Glyph& rows = glyph(character);
    const int left = kCellSize * (column - 1);
    const int top = kCellSize * (row - 1);
    for (int r = 0; r < kCellSize; ++r) {
        const GlyphRowPixels& drawn_row = kGlyphRowPixels[rows[static_cast<std::size_t>(r)]];
        if (!std::equal(drawn_row.begin(), drawn_row.end(), &pixels_[index(left, top + r)])) {
            return std::nullopt;
        }
    }
    return character;
}

int Display::border_colour() const {
    return in_graphics_mode() ? graphics_background_ : border_;
}

int Display::colour_of_pixel_value(std::uint8_t value) const {
    if (value == 0) {
        return graphics_background_;
    }
    // Palette 1 shows 1, 2, 3 as cyan, magenta, light grey (palette 0: green, red, brown), in
    // their light forms when the background is one of the light colours 8 to 15.
    const int base = palette_ == 1 ? 1 + 2 * value : 2 * value;
    // With palette 1, value 3 is 1 + 2 * 3 = 7 on background 1 and 15 on background 9; with
    // palette 0 it is 6 or 14.
    return graphics_background_ >= 8 ? base + 8 : base;
}

void Display::clear_text(std::uint8_t foreground, std::uint8_t background) {
    cells_.fill(TextCell{' ', foreground, background});
    drawn_everything();
}

void Display::reset_pen() {
    pen_ = PenState{};
}

// Pixels and character records are left stale here: character_shown answers none in text mode, and
// set_graphics_mode clears both on the way back.
void Display::enter_text_mode(int columns) {
    mode_ = ScreenMode::Text;
    columns_ = columns;
    foreground_ = pc_colour::kLightGrey;
    background_ = pc_colour::kBlack;
    border_ = 0;
    clear_text(pc_colour::kLightGrey, pc_colour::kBlack);
    cursor_row_ = 1;
    cursor_column_ = 1;
}

void Display::set_text_mode(std::optional<int> columns) {
    // Without an argument the current width stays. Coming from graphics mode that is 40, since
    // set_graphics_mode sets columns_ to 40.
    const int wanted = columns.value_or(columns_);
    require(wanted == 40 || wanted == 80);
    // Asking for the mode already set keeps the text, colours and cursor and notifies nobody.
    if (mode_ == ScreenMode::Text && columns_ == wanted) {
        return;
    }
    enter_text_mode(wanted);
    screen_changed();
}

void Display::set_graphics_mode() {
    mode_ = ScreenMode::Graphics;
    columns_ = kGraphicsColumns;
    pixels_.fill(0);
    drawn_everything();
    drawn_characters_.fill(kNoCharacter);
    graphics_background_ = 0;
    palette_ = 1;
    cursor_row_ = 1;
    cursor_column_ = 1;
    // The pen starts at the screen's centre, where the machine's graphics start leaves it.
    static_assert(PenState::kCentreX == kWidth / 2 && PenState::kCentreY == kHeight / 2);
    // Only the point and its remainders are set. Scale, rotation, drawing colour and the pending
    // flags survive a mode change, unlike in clear_screen, which resets the whole pen.
    pen_.place_at(PenState::kCentreX, PenState::kCentreY);
    screen_changed();
}

void Display::set_text_colours(std::optional<int> foreground, std::optional<int> background,
                               std::optional<int> border) {
    require(!in_graphics_mode());
    require(!foreground || in_range(*foreground, 0, 15));
    require(!background || in_range(*background, 0, 15));
    require(!border || in_range(*border, 0, 15));
    foreground_ = foreground.value_or(foreground_);
    background_ = background.value_or(background_);
    const int old_border = border_;
    border_ = border.value_or(border_);
    // Text colours apply to characters written later, and existing cells keep theirs, so only a
    // new border alters what is shown now.
    if (border_ != old_border) {
        drawn_everything();
        screen_changed();
    }
}

void Display::set_graphics_colours(int background, int palette) {
    require(in_graphics_mode());
    require(in_range(background, 0, 15) && in_range(palette, 0, 1));
    graphics_background_ = background;
    palette_ = palette;
    // The stored pixel values stay the same but may now show other colours, so the whole picture
    // counts as changed.
    drawn_everything();
    screen_changed();
}

void Display::clear_screen() {
    if (in_graphics_mode()) {
        pixels_.fill(0);
        drawn_characters_.fill(kNoCharacter);
        reset_pen();
        drawn_everything();
    } else {
        // Uses the colours currently set, where entering text mode goes back to light grey on
        // black.
        clear_text(static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_));
    }
    cursor_row_ = 1;
    cursor_column_ = 1;
    screen_changed();
}

void Display::locate(int row, int column) {
    require(in_range(row, 1, kRows) && in_range(column, 1, columns_));
    cursor_row_ = row;
    cursor_column_ = column;
}

void Display::scroll_up() {
    drawn_everything();
    if (in_graphics_mode()) {
        // Moves everything up by 8 pixel rows of 320 bytes. The ranges overlap, which std::copy
        // allows because the destination starts before the source.
        std::copy(pixels_.begin() + kWidth * kCellSize, pixels_.end(), pixels_.begin());
        std::fill(pixels_.end() - kWidth * kCellSize, pixels_.end(), std::uint8_t{0});
        // The records must move with the pixels, or character_shown would compare each cell with
        // the glyph of the row above it.
        std::copy(drawn_characters_.begin() + kGraphicsColumns, drawn_characters_.end(),
                  drawn_characters_.begin());
        std::fill(drawn_characters_.end() - kGraphicsColumns, drawn_characters_.end(),
                  kNoCharacter);
        return;
    }
    std::copy(cells_.begin() + kMaxColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kMaxColumns, cells_.end(),
              TextCell{' ', static_cast<std::uint8_t>(foreground_),
                       static_cast<std::uint8_t>(background_)});
}

// Ending a line on the last row scrolls the screen up by one row.
void Display::new_line() {
    cursor_column_ = 1;
    if (cursor_row_ == kRows) {
        scroll_up();
    } else {
        ++cursor_row_;
    }
}

// Writes all 64 pixels, unlit ones as 0, so the character replaces what the cell held. The record
// made at the end is what character_shown starts from.
void Display::draw_glyph_cell(int row, int column, std::uint8_t character) {
    const Glyph& rows = glyph(character);
    const int left = kCellSize * (column - 1);
    const int top = kCellSize * (row - 1);
    for (int r = 0; r < kCellSize; ++r) {
        for (int c = 0; c < kCellSize; ++c) {
            const bool lit = (rows[static_cast<std::size_t>(r)] >> (7 - c)) & 1;
            pixels_[index(left + c, top + r)] = lit ? kDefaultColour : std::uint8_t{0};
        }
    }
    drawn({left, top, left + kCellSize - 1, top + kCellSize - 1});
    drawn_characters_[static_cast<std::size_t>((row - 1) * kGraphicsColumns + (column - 1))] =
        character;
}

// A character past the last column wraps to the start of the next row.
void Display::put_character(std::uint8_t character) {
    // The wrap waits for the next character. Filling row 25 to column 80 leaves the cursor at
    // column 81 without scrolling, and ending the line then scrolls once, not twice.
    if (cursor_column_ > columns_) {
        new_line();
    }
    if (in_graphics_mode()) {
        draw_glyph_cell(cursor_row_, cursor_column_, character);
    } else {
        cells_[static_cast<std::size_t>((cursor_row_ - 1) * kMaxColumns + (cursor_column_ - 1))] =
            TextCell{character, static_cast<std::uint8_t>(foreground_),
                     static_cast<std::uint8_t>(background_)};
        const int left = kCellSize * (cursor_column_ - 1);
        const int top = kCellSize * (cursor_row_ - 1);
        drawn({left, top, left + kCellSize - 1, top + kCellSize - 1});
    }
    ++cursor_column_;
}

// Each byte is drawn as a glyph, control codes included, so a byte of 10 does not start a new
// line. The observer hears once for the whole text, even an empty one.
void Display::print_text(std::string_view text, bool end_line) {
    for (const char c : text) {
        put_character(static_cast<std::uint8_t>(c));
    }
    if (end_line) {
        new_line();
    }
    screen_changed();
}

// A blank or "-", the digits, one blank, then the end of the line: 7 gives " 7 ", -7 "-7 ".
void Display::print_number(std::int16_t value) {
    std::array<char, 8> text{};
    std::size_t length = 0;
    text[length++] = value < 0 ? '-' : ' ';
    // Worked out as int because the magnitude of -32768 does not fit in 16 bits. The longest text,
    // "-32768 ", takes 7 of the 8 places.
    int magnitude = value < 0 ? -int{value} : int{value};
    std::array<char, 5> digits{};
    std::size_t count = 0;
    // Digits come out lowest first, 120 as 0, 2, 1, and the next loop reverses them. Testing at
    // the end gives zero its one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        text[length++] = digits[--count];
    }
    text[length++] = ' ';
    print_text(std::string_view(text.data(), length), true);
}

void Display::draw_line(int x1, int y1, int x2, int y2, int colour) {
    require_graphics_mode();
    require_coordinates({x1, y1, x2, y2});
    const std::uint8_t value = pixel_colour(colour);
    draw_segment(x1, y1, x2, y2, value);
    // The pen takes the end as given, even where draw_segment clipped the line short of it.
    pen_.place_at(x2, y2);
    pen_.draw_colour = value;
    screen_changed();
}

// Each edge is clipped on its own, so a box partly off the screen shows just its visible edges.
// The last edge ends at the first corner, yet the pen is left at the second.
void Display::draw_box(int x1, int y1, int x2, int y2, int colour) {
    require_graphics_mode();
    require_coordinates({x1, y1, x2, y2});
    const std::uint8_t value = pixel_colour(colour);
    draw_segment(x1, y1, x2, y1, value);
    draw_segment(x2, y1, x2, y2, value);
    draw_segment(x2, y2, x1, y2, value);
    draw_segment(x1, y2, x1, y1, value);
    pen_.place_at(x2, y2);
    pen_.draw_colour = value;
    screen_changed();
}

void Display::fill_box(int x1, int y1, int x2, int y2, int colour) {
    require_graphics_mode();
    require_coordinates({x1, y1, x2, y2});
    const std::uint8_t value = pixel_colour(colour);
    // The corners may come in either order; min and max sort them before clipping.
    const int left = clipped_x(std::min(x1, x2));
    const int right = clipped_x(std::max(x1, x2));
    const int top = clipped_y(std::min(y1, y2));
    const int bottom = clipped_y(std::max(y1, y2));
    // A box wholly off the screen draws nothing; one partly on it is clipped to it.
    const bool on_screen_at_all = std::max(x1, x2) >= 0 && std::min(x1, x2) < kWidth &&
                                  std::max(y1, y2) >= 0 && std::min(y1, y2) < kHeight;
    for (int y = top; on_screen_at_all && y <= bottom; ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(index(0, y));
        // The right edge belongs to the box, while std::fill stops before its end, hence the + 1.
        std::fill(row + left, row + right + 1, value);
    }
    if (on_screen_at_all) {
        drawn({left, top, right, bottom});
    }
    // Pen and colour are updated even when the box lies wholly off the screen, and the observer is
    // still told.
    pen_.place_at(x2, y2);
    pen_.draw_colour = value;
    screen_changed();
}

}  // namespace garvok
