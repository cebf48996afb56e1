#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/hosts/terminal/terminal_cells.h"

namespace garvok {

// What a terminal too small for the game shows, laid out for its size: the way out first
// ("ESC quits."), then what size the game needs, then the size the terminal has, each in short
// lines wrapped at the terminal's width (as evenly as its line count allows), centred, with a
// blank line between them where the rows allow. The way out always shows, cut to the rows
// there are; each of the others only whole. Pure; laying out allocates nothing.
class TooSmallRequest {
public:
    struct Line {
        int row = 0;  // 0-based, in the terminal
        int column = 0;
        std::string_view text;  // kUnbreakable stands for a blank that never breaks the line
    };
    static constexpr char kUnbreakable = '_';
    static constexpr std::string_view kWayOut = "ESC quits.";
    static constexpr std::string_view kNeeded = "Make the terminal at least 80_x_25 to play.";

    TooSmallRequest() = default;
    // The lines point into the request itself.
    TooSmallRequest(const TooSmallRequest&) = delete;
    TooSmallRequest& operator=(const TooSmallRequest&) = delete;

    // Lays the request out in `area`, the cells it is drawn in, for a terminal of `terminal`.
    void lay_out(TerminalSize area, TerminalSize terminal);
    std::span<const Line> lines() const { return {lines_.data(), count_}; }

private:
    // Enough for every paragraph wrapped one character a line.
    static constexpr std::size_t kMostLines = 96;

    std::array<char, 40> size_text_{};
    std::array<Line, kMostLines> lines_{};
    std::size_t count_ = 0;
};

}  // namespace garvok
