#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace garvok::test {

// A colour as a terminal cell holds it: the terminal's default, one of its numbered colours
// (0-255: the 16 of 30-37/90-97 and the 256 of 38;5), or 24-bit RGB.
struct CellColour {
    enum class Kind { Default, Numbered, Rgb };
    Kind kind = Kind::Default;
    std::uint32_t value = 0;  // the number, or 0xRRGGBB

    static CellColour numbered(std::uint32_t number) { return {Kind::Numbered, number}; }
    static CellColour rgb(std::uint32_t rgb) { return {Kind::Rgb, rgb}; }
    bool operator==(const CellColour&) const = default;
};

std::string describe(const CellColour& colour);

struct Cell {
    char32_t character = U' ';
    CellColour foreground;
    CellColour background;
    bool bold = false;
    bool reverse = false;
};

// The pane's cells decoded from capture-pane -e: the characters (UTF-8) with the colours that
// the SGR codes 0, 1, 7, 22, 27, 30-37, 38;5;n, 38;2;r;g;b, 39, 40-47, 48;5;n, 48;2;r;g;b, 49,
// 90-97 and 100-107 set for them. Each row is `width` cells (a shorter line is padded with
// blanks in the default colours).
struct PaneCells {
    int width = 0;
    std::vector<std::vector<Cell>> rows;
    // Whether any colour code at all appeared in the capture.
    bool any_colour_code = false;
    // Codes the decoder does not know, so that a test can say what it met.
    std::vector<std::string> unknown_codes;

    int height() const { return static_cast<int>(rows.size()); }
    const Cell& at(int row, int column) const {
        return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }
    // The row's characters as UTF-8.
    std::string text(int row) const;
};

PaneCells decode_capture(const std::string& capture, int width);

// The picture the half blocks show: every cell two pixels, the upper and the lower, of
// 0xRRGGBB. An upper half block (U+2580) shows the foreground above and the background below,
// a lower half block (U+2584) the other way round, a full block (U+2588) the foreground in
// both and a blank the background in both. Width cells x 2 * height rows, row by row; none if
// a cell holds anything else or a colour that is not 24-bit, described in `problem`.
std::optional<std::vector<std::uint32_t>> half_block_pixels(const PaneCells& cells,
                                                            std::string& problem);

// Decodes UTF-8 into code points (a malformed byte becomes U+FFFD).
std::u32string utf8_code_points(const std::string& text);
std::string utf8_of(char32_t code_point);

}  // namespace garvok::test
