/*
 * Turns a stream of terminal bytes into a grid of coloured cells. `apply` walks the bytes once,
 * passing printable characters to `put` and escapes to `control_sequence`, which returns the index
 * to go on from. Both act on one cursor, one pending wrap and one current pair of colours, which
 * belong to no particular screen and so outlive a switch between the two. Input that is not
 * understood adds to `faults` and reading goes on. Nothing unread is kept between calls, so a
 * sequence must arrive whole in one `apply`.
 */
#include "tests/terminal/vt_screen.h"

#include <algorithm>

#include "platform/machine/base/utf8.h"

namespace garvok::test {

// `other_cells_` copies `cells_`, which works because `cells_` is declared first; both grids need
// the same size, as they are swapped whole.
VtScreen::VtScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns * rows)),
      other_cells_(cells_) {}

// Cells lie row by row: with 3 columns, row 2, column 1 is index 7. Nothing is checked, so the
// caller keeps both within the screen.
const VtCell& VtScreen::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

VtCell& VtScreen::at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

std::u32string VtScreen::row_text(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) {
        text += cell(row, column).character;
    }
    return text;
}

void VtScreen::apply(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char byte = bytes[i];
        if (byte == '\x1b') {
            i = control_sequence(bytes, i);
        } else if (byte == '\r') {
            column_ = 0;
            // Without this, a character after "abc\r" on 3 columns would wrap to the next row
            // instead of overwriting the 'a'.
            wrap_pending_ = false;
            ++i;
        } else if (byte == '\n') {
            // The column stays: on 3 columns "ab\nc" puts the 'c' in column 2 of the next row.
            line_feed();
            ++i;
        } else {
            const Utf8Character character = decode_utf8(bytes.substr(i));
            if (!character.value || *character.value < 0x20 ||
                (*character.value >= 0x7F && *character.value < 0xA0)) {
                faults.push_back("not a printable character at byte " + std::to_string(i));
            } else {
                put(*character.value);
            }
            // A faulty character is skipped by its length too; the loop relies on the decoder
            // giving at least 1.
            i += character.length;
        }
    }
}

// A wrap is settled only when another character comes. On 3 columns "abc" leaves the cursor at
// column 2 with the wrap pending; 'd' then lands at column 0 of the next row and `wraps` becomes
// 1.
void VtScreen::put(char32_t character) {
    if (wrap_pending_) {
        ++wraps;
        column_ = 0;
        line_feed();
    }
    at(row_, column_) = {character, foreground_, background_};
    if (column_ == columns_ - 1) {
        wrap_pending_ = true;
    } else {
        ++column_;
    }
}

void VtScreen::line_feed() {
    wrap_pending_ = false;
    if (row_ < rows_ - 1) {
        ++row_;
        return;
    }
    // Moves every row up by one; going forwards is right for this overlap, since the destination
    // starts before the source. The freed last row takes the current background.
    std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns_, cells_.end(), VtCell{U' ', {}, background_});
}

// ESC [ parameters final: returns where the bytes after it start.
std::size_t VtScreen::control_sequence(std::string_view bytes, std::size_t start) {
    if (start + 1 >= bytes.size() || bytes[start + 1] != '[') {
        faults.push_back("ESC without [ at byte " + std::to_string(start));
        // Only the ESC is skipped, so the bytes after it are read as ordinary input.
        return start + 1;
    }
    std::vector<int> parameters;
    std::string text;
    std::size_t i = start + 2;
    const bool private_mode = i < bytes.size() && bytes[i] == '?';
    i += private_mode ? 1 : 0;
    while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) {
        text += bytes[i];
        ++i;
    }
    if (i == bytes.size()) {
        faults.push_back("control sequence cut short at byte " + std::to_string(start));
        return i;
    }
    const char final_byte = bytes[i];
    int value = -1;  // -1: the parameter was left out
    // The added ';' closes the last parameter: "2;3" gives 2 and 3, and an empty text gives a
    // single -1, which SGR reads as a reset.
    for (const char c : text + ';') {
        if (c == ';') {
            parameters.push_back(value);
            value = -1;
        } else {
            // `max` turns the -1 into 0 before the first digit: "38" goes from -1 to 3 to 38.
            value = std::max(value, 0) * 10 + (c - '0');
        }
    }
    const std::string sequence(bytes.substr(start, i + 1 - start));
    if (private_mode) {
        private_mode_sequence(text, final_byte, sequence);
    } else if (final_byte == 'n' && text == "5") {
        ++status_requests;
    } else if (final_byte == 'H' && parameters.size() == 2 && parameters[0] >= 1 &&
               parameters[0] <= rows_ && parameters[1] >= 1 && parameters[1] <= columns_) {
        // The sequence counts from 1, the grid from 0: ESC [ 2;3 H gives row 1, column 2.
        row_ = parameters[0] - 1;
        column_ = parameters[1] - 1;
        wrap_pending_ = false;
    } else if (final_byte == 'J' && text == "2") {
        // Clearing leaves the cursor where it is.
        std::fill(cells_.begin(), cells_.end(), VtCell{U' ', {}, background_});
    } else if (final_byte == 'm') {
        select_graphic_rendition(parameters);
    } else {
        faults.push_back("unexpected sequence ESC" + sequence.substr(1));
    }
    return i + 1;
}

// ESC [ ? N h or l: the alternate screen (1049: the cursor saved and the screen cleared on the
// way in, both put back on the way out), the cursor shown (25) and automatic wrap (7), which
// change nothing here but are noted.
void VtScreen::private_mode_sequence(const std::string& mode, char final_byte,
                                     const std::string& sequence) {
    const bool set = final_byte == 'h';
    if ((final_byte != 'h' && final_byte != 'l') ||
        (mode != "1049" && mode != "25" && mode != "7")) {
        faults.push_back("unexpected sequence ESC" + sequence.substr(1));
        return;
    }
    // Entering twice changes nothing the second time; otherwise the saved cursor would be
    // overwritten and the main screen swapped back in.
    if (mode == "1049" && set != alternate) {
        alternate = set;
        std::swap(cells_, other_cells_);
        if (set) {
            saved_row_ = row_;
            saved_column_ = column_;
            // After the swap `cells_` is the alternate grid, so this clears that one and leaves
            // the main screen intact in `other_cells_`.
            cells_.assign(other_cells_.size(), VtCell{U' ', {}, background_});
        } else {
            row_ = saved_row_;
            column_ = saved_column_;
        }
        wrap_pending_ = false;
    }
}

// Codes apply from left to right, so a later one overrides an earlier one for the same colour.
void VtScreen::select_graphic_rendition(const std::vector<int>& parameters) {
    using Kind = VtColour::Kind;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int p = parameters[i];
        if (p == 0 || p == -1) {
            foreground_ = {};
            background_ = {};
        } else if (p >= 30 && p <= 37) {
            foreground_ = {Kind::Ansi, static_cast<std::uint32_t>(p - 30)};
        } else if (p >= 90 && p <= 97) {
            // The bright colours follow the first eight: 97 becomes 15.
            foreground_ = {Kind::Ansi, static_cast<std::uint32_t>(p - 90 + 8)};
        } else if (p >= 40 && p <= 47) {
            background_ = {Kind::Ansi, static_cast<std::uint32_t>(p - 40)};
        } else if (p >= 100 && p <= 107) {
            background_ = {Kind::Ansi, static_cast<std::uint32_t>(p - 100 + 8)};
        } else if (p == 39) {
            foreground_ = {};
        } else if (p == 49) {
            background_ = {};
        } else if (p == 38 || p == 48) {
            VtColour& colour = p == 38 ? foreground_ : background_;
            if (!extended_colour(parameters, i, colour)) {
                faults.push_back("malformed SGR " + std::to_string(p));
                // The rest is dropped, because the leftover numbers of a broken colour would be
                // read as codes of their own; codes before it stay applied.
                return;
            }
        } else {
            faults.push_back("unexpected SGR " + std::to_string(p));
        }
    }
}

// 38;5;N or 38;2;R;G;B (48 alike) from parameters[i] on; i ends at the last one read.
bool VtScreen::extended_colour(const std::vector<int>& parameters, std::size_t& i,
                               VtColour& colour) {
    // Also rejects a parameter left out (-1) or past the end, so it must come before each direct
    // index below.
    const auto byte_at = [&](std::size_t k) {
        return k < parameters.size() && parameters[k] >= 0 && parameters[k] <= 255;
    };
    if (byte_at(i + 1) && parameters[i + 1] == 5 && byte_at(i + 2)) {
        colour = {VtColour::Kind::Xterm256, static_cast<std::uint32_t>(parameters[i + 2])};
        // Stops on the last number read, as the caller's loop adds one more: for 48;5;17 `i` goes
        // from 0 to 2, then 3.
        i += 2;
        return true;
    }
    if (byte_at(i + 1) && parameters[i + 1] == 2 && byte_at(i + 2) && byte_at(i + 3) &&
        byte_at(i + 4)) {
        const auto component = [&](std::size_t k) {
            return static_cast<std::uint32_t>(parameters[i + k]);
        };
        // 1;2;3 packs to 0x010203.
        colour = {VtColour::Kind::Rgb, component(2) << 16 | component(3) << 8 | component(4)};
        i += 4;
        return true;
    }
    // On failure neither `i` nor `colour` has changed.
    return false;
}

}  // namespace garvok::test
