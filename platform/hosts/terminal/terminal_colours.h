#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hosts/terminal/terminal_capabilities.h"

namespace garvok {

// The ANSI colour number (0 to 15) that shows a PC colour. Both count black, then the three
// primaries as bits, then the bright eight, but the PC's bit 0 is blue and ANSI's is red: the
// two swap red and blue (PC 1 blue is ANSI 4, PC 4 red is ANSI 1). The swap is its own inverse.
int ansi_colour_of_pc(int pc_colour);
int pc_colour_of_ansi(int ansi_colour);

// The 0xRRGGBB value of xterm's colours 16 to 255: a 6 x 6 x 6 cube (16 + 36 r + 6 g + b, each
// level 0, 95, 135, 175, 215 or 255) and a ramp of 24 greys (8 + 10 i for 232 + i).
std::uint32_t xterm256_rgb(int index);

// The xterm colour from 16 to 255 nearest to a 0xRRGGBB value by the squared distance in RGB
// (the sum of the three components' squared differences; the lowest number on a tie). Colours
// 0 to 15 are never chosen: every terminal sets those sixteen to a palette of its own (themes
// change them), so how near one of them is cannot be known, while 16 to 255 are fixed values.
int nearest_xterm256(std::uint32_t rgb);

// Appends a number of a control sequence (a parameter, a row or a column) in decimal, as the
// terminal reads it.
void append_number(std::string& out, int value);

// Appends the SGR parameters that make a PC colour the foreground (or background) at a colour
// depth, without the ESC [ before them and the m after: "38;2;R;G;B" / "48;2;R;G;B",
// "38;5;N" / "48;5;N", "30"-"37" or "90"-"97" / "40"-"47" or "100"-"107"; nothing at all on a
// monochrome terminal, which is never told a colour.
void append_colour_parameters(std::string& out, ColourDepth depth, int pc_colour, bool foreground);

// The SGR parameters of the sixteen PC colours at one colour depth, as append_colour_parameters
// gives them: made once for each depth, and shared by every picture of that depth.
class TerminalPalette {
public:
    static const TerminalPalette& of(ColourDepth depth);

    std::string_view foreground(std::uint8_t pc_colour) const {
        return foreground_[pc_colour].text();
    }
    std::string_view background(std::uint8_t pc_colour) const {
        return background_[pc_colour].text();
    }

private:
    // The parameters of one colour: "48;2;255;255;255" is the longest.
    struct Parameters {
        std::array<char, 31> characters{};
        std::uint8_t length = 0;
        std::string_view text() const { return {characters.data(), length}; }
    };

    explicit TerminalPalette(ColourDepth depth);
    static Parameters parameters_of(ColourDepth depth, int pc_colour, bool foreground);

    std::array<Parameters, 16> foreground_;
    std::array<Parameters, 16> background_;
};

}  // namespace garvok
