/*
 * Decodes a terminal capture into a grid of cells, and such a grid into pixels. The capture
 * becomes code points first; these are walked with one pen, which SGR sequences change and whose
 * state is copied into each cell. Sequences and codes that are not recognised are collected in the
 * result instead of ending the decoding. The pixel step works on the finished grid and stops at
 * the first cell that it cannot read as two 24-bit pixels.
 */
#include "tests/terminal/pane_cells.h"

#include <cstdio>
#include <sstream>

namespace garvok::test {

namespace {

// The state that SGR codes build up and later characters take on. A default Pen is the state after
// a reset.
struct Pen {
    CellColour foreground;
    CellColour background;
    bool bold = false;
    bool reverse = false;
};

// The added ";" closes the last field. An empty field counts as 0, so "" gives {0}, which makes
// ESC [ m a reset, and "1;31" gives {1, 31}. Fields must be decimal numbers: std::stoi throws on a
// field that does not start as one.
std::vector<int> parameters_of(const std::string& text) {
    std::vector<int> numbers;
    std::string field;
    for (const char c : text + ";") {
        if (c == ';' || c == ':') {
            numbers.push_back(field.empty() ? 0 : std::stoi(field));
            field.clear();
        } else {
            field += c;
        }
    }
    return numbers;
}

// An extended colour (38 or 48 already read) from the parameters at `at`: 5;n or 2;r;g;b.
std::optional<CellColour> extended_colour(const std::vector<int>& p, std::size_t& at) {
    // A form is taken only if all its numbers are there, and `at` then moves past them. With
    // 38;5;196;1 it goes from 1 to 3, so the caller reads the final 1 as bold.
    if (at + 1 < p.size() && p[at] == 5) {
        const int number = p[at + 1];
        at += 2;
        return CellColour::numbered(static_cast<std::uint32_t>(number));
    }
    if (at + 3 < p.size() && p[at] == 2) {
        // 2;255;128;0 gives 0xFF8000.
        const auto rgb =
            static_cast<std::uint32_t>((p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3]);
        at += 4;
        return CellColour::rgb(rgb);
    }
    return std::nullopt;
}

// Codes apply from left to right, so a later one overrides an earlier one. Codes that set or
// restore a colour mark any_colour_code; a reset (0) does not.
void apply_sgr(const std::string& text, Pen& pen, PaneCells& cells) {
    const std::vector<int> p = parameters_of(text);
    for (std::size_t at = 0; at < p.size();) {
        const int code = p[at++];
        if (code == 0) {
            pen = Pen{};
        } else if (code == 1) {
            pen.bold = true;
        } else if (code == 22) {
            pen.bold = false;
        } else if (code == 7) {
            pen.reverse = true;
        } else if (code == 27) {
            pen.reverse = false;
        } else if (code >= 30 && code <= 37) {
            pen.foreground = CellColour::numbered(static_cast<std::uint32_t>(code - 30));
            cells.any_colour_code = true;
        } else if (code >= 90 && code <= 97) {
            // The bright colours follow the first eight: 91 becomes number 9.
            pen.foreground = CellColour::numbered(static_cast<std::uint32_t>(code - 90 + 8));
            cells.any_colour_code = true;
        } else if (code >= 40 && code <= 47) {
            pen.background = CellColour::numbered(static_cast<std::uint32_t>(code - 40));
            cells.any_colour_code = true;
        } else if (code >= 100 && code <= 107) {
            pen.background = CellColour::numbered(static_cast<std::uint32_t>(code - 100 + 8));
            cells.any_colour_code = true;
        } else if (code == 39) {
            pen.foreground = {};
            cells.any_colour_code = true;
        } else if (code == 49) {
            pen.background = {};
            cells.any_colour_code = true;
        } else if (code == 38 || code == 48) {
            const std::optional<CellColour> colour = extended_colour(p, at);
            if (!colour) {
                // How many numbers the unreadable colour takes is not known, so the rest could be
                // mistaken for codes of their own. The whole text is recorded and the remainder
                // dropped; codes before it stay applied.
                cells.unknown_codes.push_back(text);
                return;
            }
            (code == 38 ? pen.foreground : pen.background) = *colour;
            cells.any_colour_code = true;
        } else {
            // A single unknown code is noted and the codes after it still apply.
            cells.unknown_codes.push_back(std::to_string(code));
        }
    }
}

}  // namespace

std::string describe(const CellColour& colour) {
    char text[32];
    switch (colour.kind) {
        case CellColour::Kind::Default: return "default";
        case CellColour::Kind::Numbered: return "colour " + std::to_string(colour.value);
        case CellColour::Kind::Rgb:
            std::snprintf(text, sizeof text, "#%06X", colour.value);
            return text;
    }
    return "?";
}

std::u32string utf8_code_points(const std::string& text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so three bytes. 0 marks a
        // byte that cannot start a character, such as a stray continuation byte.
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        // A sequence cut off by the end of the text is treated the same way: one U+FFFD, then on
        // by one byte.
        if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) {
            points.push_back(U'\uFFFD');
            ++at;
            continue;
        }
        // The mask keeps the lead byte's payload bits, 0x0F for length 3. E2 96 80 starts as 2,
        // becomes 0x96 and then 0x2580.
        char32_t point =
            length == 1 ? char32_t{lead} : static_cast<char32_t>(lead & (0x7F >> length));
        bool whole = true;
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            whole = whole && (next >> 6) == 2;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(whole ? point : U'\uFFFD');
        // After a broken sequence only the lead byte is skipped, so a valid character right behind
        // it is not lost: E2 41 42 gives U+FFFD, A, B.
        at += whole ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

// The reverse of utf8_code_points for one character: six bits go into each continuation byte, so
// 0x2580 becomes E2 96 80.
std::string utf8_of(char32_t c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

// `row` must lie in 0 to height() - 1, as it is not checked. Padding blanks are included, so the
// text keeps its trailing spaces.
std::string PaneCells::text(int row) const {
    std::string line;
    for (const Cell& cell : rows[static_cast<std::size_t>(row)]) {
        line += utf8_of(cell.character);
    }
    return line;
}

// The pen lives outside the row handling, so colours set on one line carry on into the next until
// a code changes them.
PaneCells decode_capture(const std::string& capture, int width) {
    PaneCells cells;
    cells.width = width;
    Pen pen;
    std::vector<Cell> row;
    const std::u32string points = utf8_code_points(capture);
    const auto finish_row = [&] {
        // Pads a short line with default cells and cuts a longer one, so that at() is valid for
        // every column below `width`.
        row.resize(static_cast<std::size_t>(width));
        cells.rows.push_back(row);
        row.clear();
    };
    for (std::size_t at = 0; at < points.size(); ++at) {
        const char32_t c = points[at];
        if (c == U'\n') {
            finish_row();
        } else if (c == U'\x1b') {
            // ESC [ parameters final: only SGR (final m) is expected here.
            std::size_t end = at + 1;
            if (end < points.size() && points[end] == U'[') {
                ++end;
                std::string parameters;
                // A final byte lies in 0x40 to 0x7E; everything before it is collected as
                // parameters.
                while (end < points.size() && (points[end] < 0x40 || points[end] > 0x7E)) {
                    parameters += static_cast<char>(points[end]);
                    ++end;
                }
                if (end < points.size() && points[end] == U'm') {
                    apply_sgr(parameters, pen, cells);
                } else {
                    // Also reached when the capture ends inside a sequence, and then the outer
                    // loop ends too.
                    cells.unknown_codes.push_back("ESC [" + parameters);
                }
                // Leaves `at` on the final byte, which the loop's ++at steps over.
                at = end;
            } else {
                cells.unknown_codes.push_back("ESC");
            }
        } else {
            row.push_back({c, pen.foreground, pen.background, pen.bold, pen.reverse});
        }
    }
    // Keeps a last line without a line break; a capture that ends in one gets no extra row.
    if (!row.empty()) {
        finish_row();
    }
    return cells;
}

std::optional<std::vector<std::uint32_t>> half_block_pixels(const PaneCells& cells,
                                                            std::string& problem) {
    const auto width = static_cast<std::size_t>(cells.width);
    std::vector<std::uint32_t> pixels(width * 2 * static_cast<std::size_t>(cells.height()));
    for (int y = 0; y < cells.height(); ++y) {
        for (int x = 0; x < cells.width; ++x) {
            const Cell& cell = cells.at(y, x);
            const auto where = [&] {
                std::ostringstream text;
                text << "cell (" << x << ", " << y << ") '" << utf8_of(cell.character)
                     << "' foreground " << describe(cell.foreground) << " background "
                     << describe(cell.background);
                return text.str();
            };
            const bool blank = cell.character == U' ';
            // A blank shows only its background, so its foreground may be of any kind. Reversed
            // cells are refused because their colours are stored unswapped, and the pixels would
            // come out exchanged.
            if ((cell.background.kind != CellColour::Kind::Rgb) ||
                (!blank && cell.foreground.kind != CellColour::Kind::Rgb) || cell.reverse) {
                problem = where() + ": not a 24-bit colour pair";
                return std::nullopt;
            }
            std::uint32_t upper = 0;
            std::uint32_t lower = 0;
            switch (cell.character) {
                case U'\u2580': upper = cell.foreground.value, lower = cell.background.value; break;
                case U'\u2584': upper = cell.background.value, lower = cell.foreground.value; break;
                case U'\u2588': upper = lower = cell.foreground.value; break;
                case U' ': upper = lower = cell.background.value; break;
                default: problem = where() + ": not a half block"; return std::nullopt;
            }
            // Each row of cells makes two rows of pixels. At width 80, cell (5, 3) fills index 6 *
            // 80 + 5 = 485 and, one row below, 565.
            const std::size_t top =
                (static_cast<std::size_t>(y) * 2) * width + static_cast<std::size_t>(x);
            pixels[top] = upper;
            pixels[top + width] = lower;
        }
    }
    return pixels;
}

}  // namespace garvok::test
