#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/machine/screen/pen_state.h"

namespace garvok {

// Told after every display call that changed what the screen shows.
class ScreenObserver {
public:
    virtual void screen_changed() = 0;

protected:
    ~ScreenObserver() = default;
};

// The 16 standard PC colours by number, as the text colours, the border and the graphics
// background take them.
namespace pc_colour {

enum PcColour : std::uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kBrightWhite = 15,
};

}  // namespace pc_colour

enum class ScreenMode : std::uint8_t { Text, Graphics };

// A rectangle of the picture, in its pixels (8 x 8 a text cell, so 640 x 200 in 80-column text),
// from `left` to `right` and `top` to `bottom` inclusive; empty when nothing is in it.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    // Grows to the smallest rectangle that holds `other` too.
    void cover(const ScreenArea& other) {
        if (other.empty()) {
            return;
        }
        if (empty()) {
            *this = other;
            return;
        }
        left = left < other.left ? left : other.left;
        top = top < other.top ? top : other.top;
        right = right > other.right ? right : other.right;
        bottom = bottom > other.bottom ? bottom : other.bottom;
    }
    bool operator==(const ScreenArea&) const = default;
};

struct TextCell {
    std::uint8_t character = ' ';
    std::uint8_t foreground = pc_colour::kLightGrey;
    std::uint8_t background = pc_colour::kBlack;
};

// The emulated PC screen and its services: a 25-row colour text mode of 40 or 80 columns and the
// 320 x 200 graphics mode whose pixels hold the values 0 to 3. Pure and deterministic; every
// misuse raises error 5 before anything changes.
class Display {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    static constexpr int kRows = 25;
    static constexpr int kMaxColumns = 80;
    static constexpr int kGraphicsColumns = 40;  // the text's columns in graphics mode
    // A character cell is 8 x 8 pixels, in text and in graphics mode alike.
    static constexpr int kCellSize = 8;
    static constexpr std::uint8_t kDefaultColour = 3;

    explicit Display(ScreenObserver* observer = nullptr);

    // The services the game calls.
    void set_text_mode(std::optional<int> columns = std::nullopt);
    void set_graphics_mode();
    void set_text_colours(std::optional<int> foreground, std::optional<int> background = {},
                          std::optional<int> border = {});
    void set_graphics_colours(int background, int palette);
    void clear_screen();
    void locate(int row, int column);  // the cursor is never shown
    void print_text(std::string_view text, bool end_line);
    void print_number(std::int16_t value);
    void draw_line(int x1, int y1, int x2, int y2, int colour = kDefaultColour);
    void draw_box(int x1, int y1, int x2, int y2, int colour = kDefaultColour);
    void fill_box(int x1, int y1, int x2, int y2, int colour = kDefaultColour);

    // For the sprite layer: the pen, the pixel plane and the segment rule, without the pen and
    // colour bookkeeping of the services above.
    PenState& pen() { return pen_; }
    const PenState& pen() const { return pen_; }
    void require_graphics_mode() const;  // error 5 in a text mode
    std::uint8_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void write_pixel(int x, int y, std::uint8_t value) {
        pixels_[index(x, y)] = value;
        drawn({x, y, x, y});
    }
    // A service that writes through the plane tells drawn() the rectangle it wrote.
    std::span<std::uint8_t, kWidth * kHeight> pixel_plane() { return pixels_; }
    std::span<const std::uint8_t, kWidth * kHeight> pixel_plane() const { return pixels_; }
    // Sets the pixels of one straight segment, clipped to the screen, in a colour 0 to 3.
    void draw_segment(int x1, int y1, int x2, int y2, std::uint8_t colour);
    // The pixels in `area` (of the pixel plane) were written directly.
    void drawn(const ScreenArea& area) { drawn_.cover(area); }
    // To be called once by a service that wrote pixels directly, after drawn().
    void screen_changed();

    // For the host that shows the screen: the rectangle of the picture that may have changed
    // since it last took it (every pixel outside it is as it was then), clipped to the picture
    // as it is now; then nothing until more is drawn. A change of mode or of the colours the
    // pixels show covers the whole picture. The host that takes it is the only one to.
    ScreenArea take_drawn();

    // For presentation, dumps and tests.
    ScreenMode mode() const { return mode_; }
    bool in_graphics_mode() const { return mode_ == ScreenMode::Graphics; }
    int columns() const { return columns_; }
    const TextCell& cell(int row, int column) const;  // 1-based, text mode
    int cursor_row() const { return cursor_row_; }
    int cursor_column() const { return cursor_column_; }
    int text_foreground() const { return foreground_; }
    int text_background() const { return background_; }
    // The 16-colour number shown around the picture: the border colour in text mode, the
    // background colour in graphics mode.
    int border_colour() const;
    int graphics_background() const { return graphics_background_; }
    int graphics_palette() const { return palette_; }
    // The 16-colour number a pixel value shows in graphics mode.
    int colour_of_pixel_value(std::uint8_t value) const;
    // Graphics mode: the character that print_text last drew in a cell (1-based), while the
    // cell's pixels still show it as drawn (its glyph lit in pixel value 3 on 0). None where no
    // character has been drawn since the screen was last cleared, or something has been drawn
    // over it since: for a host whose picture is too small to show letters.
    std::optional<std::uint8_t> character_shown(int row, int column) const;

private:
    static constexpr std::int16_t kNoCharacter = -1;

    static constexpr std::size_t index(int x, int y) {
        return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
    }
    void enter_text_mode(int columns);
    void clear_text(std::uint8_t foreground, std::uint8_t background);
    void reset_pen();
    void put_character(std::uint8_t character);
    void new_line();
    void scroll_up();
    void draw_glyph_cell(int row, int column, std::uint8_t character);
    void drawn_everything();

    ScreenObserver* observer_;
    ScreenMode mode_ = ScreenMode::Text;
    int columns_ = 80;
    std::array<TextCell, kRows * kMaxColumns> cells_{};
    std::array<std::uint8_t, kWidth * kHeight> pixels_{};
    int cursor_row_ = 1;
    int cursor_column_ = 1;
    int foreground_ = pc_colour::kLightGrey;
    int background_ = pc_colour::kBlack;
    int border_ = 0;
    int graphics_background_ = 0;
    int palette_ = 1;
    PenState pen_{};
    ScreenArea drawn_;  // since the host last took it
    // Graphics mode: the character last drawn in each cell, row by row; kNoCharacter for none.
    std::array<std::int16_t, kRows * kGraphicsColumns> drawn_characters_{};
};

}  // namespace garvok
