/*
 * Turns a PC colour number into the text that selects it in a terminal, at whichever colour depth
 * the terminal has. The 16-colour path reorders bits and adds a base code, the 256-colour path
 * searches the fixed xterm colours for the nearest one, and the true-colour path writes out the
 * RGB components. The first call of TerminalPalette::of runs all of this for both roles of the
 * sixteen colours at the four depths. Later lookups through a palette only read stored text, so
 * the search is not repeated while drawing.
 */
#include "platform/hosts/terminal/terminal_colours.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "platform/machine/screen/screen_image.h"

namespace garvok {

namespace {

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kBrightPcColours = 8;

constexpr int red_of(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 16) & 0xFF);
}
constexpr int green_of(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 8) & 0xFF);
}
constexpr int blue_of(std::uint32_t rgb) {
    return static_cast<int>(rgb & 0xFF);
}

// The square root is left out because only the order of distances matters. The largest result, 3 *
// 255 * 255 = 195075, fits easily in an int.
int squared_distance(std::uint32_t a, std::uint32_t b) {
    const int red = red_of(a) - red_of(b);
    const int green = green_of(a) - green_of(b);
    const int blue = blue_of(a) - blue_of(b);
    return red * red + green * green + blue * blue;
}

}  // namespace

void append_number(std::string& out, int value) {
    // Twelve characters hold any 32-bit int, the longest being "-2147483648" with eleven, so the
    // conversion cannot run out of room.
    std::array<char, 12> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

int ansi_colour_of_pc(int pc_colour) {
    const int red = (pc_colour & 4) >> 2;
    const int blue = (pc_colour & 1) << 2;
    // Clearing bits 0 and 2 keeps green and brightness in place: PC 6 (binary 110) becomes 2 | 1 =
    // 3.
    return (pc_colour & ~5) | red | blue;
}

int pc_colour_of_ansi(int ansi_colour) {
    return ansi_colour_of_pc(ansi_colour);
}

std::uint32_t xterm256_rgb(int index) {
    if (index >= kGreyStart) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (index - kGreyStart));
        return grey << 16 | grey << 8 | grey;
    }
    // The index must be at least 16 here, since a negative cube number would give steps outside
    // kCubeLevels. For 208 the cube number is 192, with steps 5, 2 and 0, which gives 0xFF8700.
    const int cube = index - kCubeStart;
    const auto level = [](int step) {
        return static_cast<std::uint32_t>(kCubeLevels[static_cast<std::size_t>(step)]);
    };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

int nearest_xterm256(std::uint32_t rgb) {
    int best = kCubeStart;
    int best_distance = squared_distance(rgb, xterm256_rgb(best));
    for (int index = kCubeStart + 1; index <= 255; ++index) {
        const int distance = squared_distance(rgb, xterm256_rgb(index));
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return best;
}

void append_colour_parameters(std::string& out, ColourDepth depth, int pc_colour, bool foreground) {
    switch (depth) {
        case ColourDepth::Monochrome: return;
        case ColourDepth::Colours16: {
            const int ansi = ansi_colour_of_pc(pc_colour);
            const int base =
                ansi < kBrightPcColours ? (foreground ? 30 : 40) : (foreground ? 90 : 100);
            // PC 9 is ANSI 12, so the foreground is 90 + 4 = 94 and the background 104.
            append_number(out, base + ansi % kBrightPcColours);
            return;
        }
        case ColourDepth::Colours256:
            out += foreground ? "38;5;" : "48;5;";
            append_number(out, nearest_xterm256(kPcColours[static_cast<std::size_t>(pc_colour)]));
            return;
        case ColourDepth::TrueColour: {
            const std::uint32_t rgb = kPcColours[static_cast<std::size_t>(pc_colour)];
            out += foreground ? "38;2;" : "48;2;";
            append_number(out, red_of(rgb));
            out += ';';
            append_number(out, green_of(rgb));
            out += ';';
            append_number(out, blue_of(rgb));
            return;
        }
    }
}

TerminalPalette::TerminalPalette(ColourDepth depth) {
    for (int colour = 0; colour < 16; ++colour) {
        const auto index = static_cast<std::size_t>(colour);
        foreground_[index] = parameters_of(depth, colour, true);
        background_[index] = parameters_of(depth, colour, false);
    }
}

TerminalPalette::Parameters TerminalPalette::parameters_of(ColourDepth depth, int pc_colour,
                                                           bool foreground) {
    std::string text;
    append_colour_parameters(text, depth, pc_colour, foreground);
    Parameters parameters;
    // The text is copied into the palette itself, so the views it hands out stay valid as long as
    // the palette does.
    const std::size_t length = std::min(text.size(), parameters.characters.size());
    std::copy_n(text.begin(), length, parameters.characters.begin());
    parameters.length = static_cast<std::uint8_t>(length);
    return parameters;
}

const TerminalPalette& TerminalPalette::of(ColourDepth depth) {
    // The order must match the numeric values of ColourDepth, which index the array below.
    static const std::array<TerminalPalette, 4> kPalettes = {
        TerminalPalette(ColourDepth::Monochrome), TerminalPalette(ColourDepth::Colours16),
        TerminalPalette(ColourDepth::Colours256), TerminalPalette(ColourDepth::TrueColour)};
    return kPalettes[static_cast<std::size_t>(depth)];
}

}  // namespace garvok
