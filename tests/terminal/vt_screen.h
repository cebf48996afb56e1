#pragma once

// A small VT/xterm screen for the tests: it applies the bytes a terminal would read to a grid of
// cells, as xterm and tmux do for the sequences the game writes, and notes everything else.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace garvok::test {

struct VtColour {
    enum class Kind : std::uint8_t {
        Default,   // the terminal's own, after SGR 0, 39 or 49
        Ansi,      // 0 to 15, from 30-37 / 40-47 and 90-97 / 100-107
        Xterm256,  // from 38;5;N / 48;5;N
        Rgb,       // 0xRRGGBB, from 38;2;R;G;B / 48;2;R;G;B
    };
    Kind kind = Kind::Default;
    std::uint32_t value = 0;
    bool operator==(const VtColour&) const = default;
};

struct VtCell {
    char32_t character = U' ';
    VtColour foreground;
    VtColour background;
    bool operator==(const VtCell&) const = default;
};

class VtScreen {
public:
    VtScreen(int columns, int rows);

    // Reads the bytes: printable UTF-8 characters, CR, LF, ESC [ row ; column H, ESC [ 2 J,
    // ESC [ 5 n, ESC [ ? 1049 / 25 / 7 h and l, and SGR (ESC [ ... m) with 0, 30-37, 38;5;N,
    // 38;2;R;G;B, 39, 40-47, 48;5;N, 48;2;R;G;B, 49, 90-97 and 100-107. A character written at the
    // last column leaves the cursor there with a wrap pending: the next character goes to the start
    // of the next row (scrolling at the bottom). Anything else, and a cursor move outside the
    // screen, is noted in `faults`.
    void apply(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const VtCell& cell(int row, int column) const;  // 0-based
    // One row's characters.
    std::u32string row_text(int row) const;

    // Characters that went to the next row through a pending wrap, rather than by a move.
    int wraps = 0;
    // Status requests read (ESC [ 5 n), which a terminal answers; whether the alternate screen
    // is shown (ESC [ ? 1049 h, left by ESC [ ? 1049 l).
    int status_requests = 0;
    bool alternate = false;
    int row() const { return row_; }
    int column() const { return column_; }
    std::vector<std::string> faults;

private:
    void put(char32_t character);
    void line_feed();
    std::size_t control_sequence(std::string_view bytes, std::size_t start);
    void select_graphic_rendition(const std::vector<int>& parameters);
    void private_mode_sequence(const std::string& mode, char final_byte,
                               const std::string& sequence);
    bool extended_colour(const std::vector<int>& parameters, std::size_t& i, VtColour& colour);
    VtCell& at(int row, int column);

    int columns_;
    int rows_;
    std::vector<VtCell> cells_;
    std::vector<VtCell> other_cells_;  // the screen not shown: the main or the alternate
    int saved_row_ = 0;
    int saved_column_ = 0;
    int row_ = 0;
    int column_ = 0;
    bool wrap_pending_ = false;
    VtColour foreground_;
    VtColour background_;
};

}  // namespace garvok::test
