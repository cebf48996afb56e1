#include "platform/hosts/terminal/terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/program.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/terminal/block_colour.h"
#include "platform/hosts/terminal/terminal_colours.h"
#include "platform/machine/base/utf8.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_image.h"
#include "platform/session/screen_files/screen_files.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "tests/support/collecting_log.h"
#include "tests/terminal/text_runs.h"
#include "tests/terminal/vt_screen.h"

namespace garvok {
namespace {

using test::VtCell;
using test::VtColour;
using test::VtScreen;

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';
// The reset comes before the erase because many terminals erase with the current background, and
// the last colour written would otherwise fill the screen.
constexpr std::string_view kWholeRedraw = "\x1b[0m\x1b[2J";

// The game's screens as the replay runner reaches them.
Display replayed_screen(const std::string& script) {
    // The replay draws into this display and leaves it as it stood at the script's stop, so the
    // caller owns a still screen. The log is just what run_replay needs to be given, and is
    // dropped.
    Display display;
    test::CollectingLog log;
    run_replay(parse_replay_script(script), log, display);
    return display;
}
Display title_screen() {
    return replayed_screen("stop 500\n");
}
Display monochrome_warning() {
    return replayed_screen("monochrome\nstop 500\n");
}
// The key at 100 comes early enough before the stop at 3000 for the game to have left the title.
Display playfield() {
    return replayed_screen("at 100 key space\nstop 3000\n");
}

// A graphics screen of pixels drawn at random, so that no pixel can stand in for its neighbour.
Display random_pixels(int background, int palette, unsigned seed) {
    Display display;
    display.set_graphics_mode();
    display.set_graphics_colours(background, palette);
    // The standard fixes the numbers this engine gives for a seed, so a seed means the same
    // picture everywhere. Taking the remainder below, and not a standard distribution, keeps it
    // that way, because distributions differ between libraries.
    std::minstd_rand random(seed);
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            display.write_pixel(x, y, static_cast<std::uint8_t>(random() % 4));
        }
    }
    display.screen_changed();
    return display;
}

// The PC colours of render_screen's picture, 320 pixels a row.
std::vector<int> rendered_pc_colours(const Display& display) {
    // Only the first 320 x 200 = 64000 entries are read back, so pixel (x, y) is entry y x 320 + x
    // of the result. That holds for screens that render 320 pixels wide.
    std::vector<std::uint32_t> rgb(kMaxScreenPixels);
    render_screen(display, rgb);
    std::vector<int> colours;
    for (int i = 0; i < Display::kWidth * Display::kHeight; ++i) {
        int colour = 0;
        // Turns the RGB value back into its PC colour number. The search relies on each rendered
        // pixel being exactly one of kPcColours, with no blending or scaling in between.
        while (kPcColours[static_cast<std::size_t>(colour)] != rgb[static_cast<std::size_t>(i)]) {
            ++colour;
        }
        colours.push_back(colour);
    }
    return colours;
}

// What the screen should have recorded for a PC colour at this depth. Cyan in 24-bit colour, for
// example, is the 0;170;170 that the whole redraw test expects. Monochrome drops out of the switch
// to the default VtColour, the terminal's own colour, which is also what a cell has after a reset.
VtColour shown_colour(ColourDepth depth, int pc) {
    switch (depth) {
        case ColourDepth::TrueColour:
            return {VtColour::Kind::Rgb, kPcColours[static_cast<std::size_t>(pc)]};
        case ColourDepth::Colours256:
            return {VtColour::Kind::Xterm256, static_cast<std::uint32_t>(nearest_xterm256(
                                                  kPcColours[static_cast<std::size_t>(pc)]))};
        case ColourDepth::Colours16:
            return {VtColour::Kind::Ansi, static_cast<std::uint32_t>(ansi_colour_of_pc(pc))};
        case ColourDepth::Monochrome: break;
    }
    return {};
}

const char* depth_name(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::TrueColour: return "24-bit";
        case ColourDepth::Colours256: return "256 colours";
        case ColourDepth::Colours16: return "16 colours";
        case ColourDepth::Monochrome: break;
    }
    return "monochrome";
}

// A blank's foreground shows nowhere, so it is not compared.
bool shows(const VtCell& shown, const VtCell& expected) {
    // The characters are already known to be equal when the blank is tested, so asking about the
    // expected one covers both, and swapping the two cells gives the same answer.
    return shown.character == expected.character && shown.background == expected.background &&
           (expected.character == U' ' || shown.foreground == expected.foreground);
}

// The cell that shows two stacked pixels: the upper half block, a blank where both are the same,
// and without colour, the half or full block that is lit.
VtCell half_block(ColourDepth depth, int upper, int lower, int background) {
    // Without colour a pixel is lit when it differs from the background, whichever other colour it
    // has. With background 1, the pair 3 over 1 gives the upper half block, and 2 over 3 the full
    // block.
    if (depth == ColourDepth::Monochrome) {
        const bool upper_lit = upper != background;
        const bool lower_lit = lower != background;
        const char32_t character = upper_lit && lower_lit ? kFullBlock
                                   : upper_lit            ? kUpperHalf
                                   : lower_lit            ? kLowerHalf
                                                          : U' ';
        return {character, {}, {}};
    }
    // Two equal pixels must come out as a blank on that background. A full block would look the
    // same on a real terminal but fails here, since shows() compares the characters. The
    // foreground is left at its default because shows() ignores it for a blank.
    if (upper == lower) {
        return {U' ', {}, shown_colour(depth, upper)};
    }
    return {kUpperHalf, shown_colour(depth, upper), shown_colour(depth, lower)};
}

// Every ESC [ ... m in the bytes.
std::vector<std::string> sgr_sequences(std::string_view bytes) {
    std::vector<std::string> sequences;
    // Skips the digits and semicolons after each ESC [ and looks at the byte that ends them. From
    // ESC [0m ESC [2J it keeps the first and passes over the second, which ends in J. A sequence
    // cut off at the end of the bytes finds no such byte and is left out.
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end != std::string_view::npos && bytes[end] == 'm') {
            sequences.emplace_back(bytes.substr(at, end + 1 - at));
        }
    }
    return sequences;
}

// A terminal of a given size and colour depth reading every update of one TerminalPicture.
struct Terminal {
    Terminal(ColourDepth colour_depth, TerminalSize size)
        : depth(colour_depth), picture(colour_depth), screen(size.columns, size.rows) {
        picture.resize(size);
    }
    std::string_view show(const Display& display) {
        bytes = std::string(picture.update(display));
        screen.apply(bytes);
        EXPECT_TRUE(screen.faults.empty()) << screen.faults.front();
        EXPECT_EQ(screen.wraps, 0) << "a character was written after a pending wrap";
        if (depth == ColourDepth::Monochrome) {
            // No colour at all: the only SGR is the reset that starts a whole redraw.
            for (const std::string& sequence : sgr_sequences(bytes)) {
                EXPECT_EQ(sequence, "\x1b[0m");
            }
        }
        return bytes;
    }
    ColourDepth depth;
    TerminalPicture picture;
    VtScreen screen;
    std::string bytes;
};

// The right and bottom edges are outside, so a rectangle with no columns or rows contains nothing.
// The whole redraw test relies on that to have every cell checked as border.
struct Rectangle {
    int left;
    int top;
    int columns;
    int rows;
    bool contains(int row, int column) const {
        return row >= top && row < top + rows && column >= left && column < left + columns;
    }
};

// Every cell outside the picture is a blank in the border colour; beyond the largest size the
// terminal is drawn at, a blank as a whole redraw leaves it.
void expect_border_around(const Terminal& terminal, Rectangle picture, int border) {
    const int columns = terminal.screen.columns();
    const int rows = terminal.screen.rows();
    // In a terminal no larger than kLargest the drawn area is the whole screen, and no cell falls
    // under the rule for cleared ones. In a larger one it is centred, with an odd spare column or
    // row going to the right or the bottom.
    const int drawn_columns = std::min(columns, TerminalPicture::kLargest.columns);
    const int drawn_rows = std::min(rows, TerminalPicture::kLargest.rows);
    const Rectangle drawn{(columns - drawn_columns) / 2, (rows - drawn_rows) / 2, drawn_columns,
                          drawn_rows};
    const VtCell blank{U' ', {}, shown_colour(terminal.depth, border)};
    // Default colours and a blank, as the reset and erase of a whole redraw leave a cell that is
    // not written afterwards.
    const VtCell cleared{U' ', {}, {}};
    // Counted and checked once at the end, so that a border in the wrong colour is one failure and
    // not one for each of thousands of cells.
    int wrong = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const VtCell& shown = terminal.screen.cell(row, column);
            if (!drawn.contains(row, column)) {
                wrong += shows(shown, cleared) ? 0 : 1;
            } else if (!picture.contains(row, column)) {
                wrong += shows(shown, blank) ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "cells outside the picture that are not the border";
}

// The squared distance in RGB between two PC colours.
int distance_between(int a, int b) {
    int sum = 0;
    for (const int shift : {16, 8, 0}) {
        // Both channels become int before the subtraction, since an unsigned difference below zero
        // would wrap. From dark grey (85, 85, 85), bright cyan (85, 255, 255) and bright magenta
        // (255, 85, 255) are both 2 x 170 x 170 = 57800 away, which is how ties between colours
        // come about.
        const int difference =
            static_cast<int>((kPcColours[static_cast<std::size_t>(a)] >> shift) & 0xFF) -
            static_cast<int>((kPcColours[static_cast<std::size_t>(b)] >> shift) & 0xFF);
        sum += difference * difference;
    }
    return sum;
}

// The colour that stands for a block of pixels: of those in it, the farthest from the
// background, then the commonest, then the lowest number.
int standing_out(const std::vector<int>& block, int background) {
    // The block must not be empty, or this -1 would be returned as a colour.
    int best = -1;
    int best_count = 0;
    for (int colour = 0; colour < 16; ++colour) {
        const auto count = static_cast<int>(std::count(block.begin(), block.end(), colour));
        if (count == 0) {
            continue;
        }
        const int distance = distance_between(colour, background);
        // The -1 is below any real distance, so the first colour found is taken even when it is
        // the background itself at distance 0. A block of nothing but background thus stands for
        // the background.
        const int best_distance = best < 0 ? -1 : distance_between(best, background);
        // Colours are tried from 0 upwards and have to be strictly better to replace the best so
        // far, which leaves a full tie with the lower number. With 7 pixels of colour 11 and 9 of
        // colour 13, equally far from the background, 13 wins by its count.
        if (distance > best_distance || (distance == best_distance && count > best_count)) {
            best = colour;
            best_count = count;
        }
    }
    return best;
}

// The half blocks from (left, top) on show `width` x `height` pixels, each standing for the
// block of the 320 x 200 picture from (x 320 / width, y 200 / height) up to the next one's start,
// in the colour that stands out most from the background there.
void expect_half_block_picture(const Terminal& terminal, const Display& display, int left, int top,
                               int width, int height) {
    const std::vector<int> colours = rendered_pc_colours(display);
    const int border = display.border_colour();
    // Gives the colour of one pixel of the shown picture, counted from the picture's own top left
    // corner and not the terminal's.
    const auto pixel = [&](int x, int y) {
        // Reached when the height is odd: 195 rows of pixels need 98 rows of cells, and the lower
        // half of the last row asks for pixel row 195, which is below the picture.
        if (y >= height) {
            return border;
        }
        std::vector<int> block;
        // Each block ends where the next begins, so the blocks cover the source with no gap or
        // overlap. At 312 wide, column 38 starts at 38 x 320 / 312 = 38 and column 39 at 40, so
        // column 38 stands for two source columns while most stand for one. A width or height
        // beyond 320 x 200 would leave some blocks empty.
        for (int source_y = y * Display::kHeight / height;
             source_y < (y + 1) * Display::kHeight / height; ++source_y) {
            for (int source_x = x * Display::kWidth / width;
                 source_x < (x + 1) * Display::kWidth / width; ++source_x) {
                block.push_back(
                    colours[static_cast<std::size_t>(source_y * Display::kWidth + source_x)]);
            }
        }
        return standing_out(block, border);
    };
    const int rows = (height + 1) / 2;
    for (int row = 0; row < rows; ++row) {
        for (int x = 0; x < width; ++x) {
            const VtCell expected =
                half_block(terminal.depth, pixel(x, 2 * row), pixel(x, 2 * row + 1), border);
            // Stops at the first wrong cell, because one misplaced edge would otherwise report
            // nearly the whole picture. The border is then not checked either.
            if (!shows(terminal.screen.cell(top + row, left + x), expected)) {
                ADD_FAILURE() << "cell of pixels (" << x << ", " << 2 * row << ") is wrong";
                return;
            }
        }
    }
    // The rectangle is in cells here, hence the rows of cells and not the height in pixels.
    expect_border_around(terminal, {left, top, width, rows}, border);
}

// Holds a function and not a Display, so a screen is made when its turn comes in the loop.
struct NamedScreen {
    const char* name;
    std::function<Display()> make;
};

// At 320 x 200 pixels each block is a single pixel, so the expected picture is the rendered screen
// itself and no choice between colours hides an error.
TEST(TerminalPicture, ExactPictureInHalfBlocksIsTheRenderedScreen) {
    const NamedScreen screens[] = {
        {"title", title_screen},
        {"playfield", playfield},
        {"random pixels", [] { return random_pixels(pc_colour::kBlue, 0, 1); }},
        {"random bright pixels", [] { return random_pixels(pc_colour::kLightRed, 1, 2); }},
    };
    const ColourDepth depths[] = {ColourDepth::TrueColour, ColourDepth::Colours256,
                                  ColourDepth::Colours16, ColourDepth::Monochrome};
    // The first size is filled exactly. The second leaves 5 columns and 3 rows over, so the
    // picture starts at column 2 and row 1, with the odd one of each to the right and below.
    const TerminalSize sizes[] = {{320, 100}, {325, 103}};
    for (const NamedScreen& screen : screens) {
        const Display display = screen.make();
        for (const ColourDepth depth : depths) {
            // TextIsShownAsItsCharactersIn80By25Cells covers this case, with the title at 320 x
            // 100 in monochrome.
            if (depth == ColourDepth::Monochrome && !display.in_graphics_mode()) {
                continue;  // text without colour is its characters
            }
            for (const TerminalSize size : sizes) {
                SCOPED_TRACE(std::string(screen.name) + " in " + depth_name(depth) + " at " +
                             std::to_string(size.columns) + " x " + std::to_string(size.rows));
                Terminal terminal(depth, size);
                terminal.show(display);
                expect_half_block_picture(terminal, display, (size.columns - 320) / 2,
                                          (size.rows - 100) / 2, Display::kWidth, Display::kHeight);
            }
        }
    }
}

TEST(TerminalPicture, SmallerTerminalsShowTheLargestReducedPictureThatFits) {
    struct Case {
        TerminalSize size;
        ColourDepth depth;
        // Left and top are passed on as a cell position. The height is the part that counts two to
        // a cell, so {2, 5, 96, 60} covers 96 columns and 30 rows of cells from column 2, row 5.
        Rectangle picture;  // in pixels: two rows of them a cell
    };
    // The pictures listed are multiples of 8 x 5 pixels, the shape of 320 x 200. In 200 x 60 cells
    // there are 200 x 120 pixels: 25 steps would fit the width but need 125 pixel rows, so 24
    // steps give 192 x 120, and the 8 columns over put it at column 4.
    const Case cases[] = {
        {{80, 25}, ColourDepth::TrueColour, {0, 0, 80, 50}},
        {{80, 25}, ColourDepth::Colours16, {0, 0, 80, 50}},
        {{80, 25}, ColourDepth::Monochrome, {0, 0, 80, 50}},
        {{200, 60}, ColourDepth::Colours256, {4, 0, 192, 120}},
        {{100, 40}, ColourDepth::TrueColour, {2, 5, 96, 60}},
        // 312 x 195 pixels: a last row of cells with its lower half below the picture.
        {{319, 100}, ColourDepth::TrueColour, {3, 1, 312, 195}},
        {{330, 99}, ColourDepth::Colours16, {9, 0, 312, 195}},
    };
    const Display display = random_pixels(pc_colour::kGreen, 1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(depth_name(c.depth)) + " at " + std::to_string(c.size.columns) +
                     " x " + std::to_string(c.size.rows));
        Terminal terminal(c.depth, c.size);
        terminal.show(display);
        expect_half_block_picture(terminal, display, c.picture.left, c.picture.top,
                                  c.picture.columns, c.picture.rows);
    }
}

// Blocks of pixels as rows of hex digits (PC colours), and the colour each stands for.
TEST(BlockColour, ThinLinesAndSpecksStandOutOfTheirBlock) {
    struct Case {
        const char* name;
        int background;
        std::vector<std::string> block;
        int shown;
    };
    // The answers are written by hand, so they test BlockColour without leaning on standing_out.
    // Distance goes before count: in the white on cyan case one white pixel, 3 x 170 x 170 = 86700
    // from the dark grey background, beats fifteen cyan ones at 57800.
    const Case cases[] = {
        {"background alone", 8, {"8888", "8888", "8888", "8888"}, 8},
        {"a white line along its top", 8, {"ffff", "8888", "8888", "8888"}, 15},
        {"a white line down its last column", 8, {"888f", "888f", "888f", "888f"}, 15},
        {"one white pixel", 8, {"8888", "8888", "8888", "f888"}, 15},
        {"a cyan panel's edge", 8, {"88bb", "88bb", "88bb", "88bb"}, 11},
        {"white on cyan", 8, {"bbbb", "bfbb", "bbbb", "bbbb"}, 15},
        {"cyan and magenta stand out as much: the commoner",
         8,
         {"bbdd", "bddd", "bbdd", "bbdd"},
         13},
        {"as much and as common: the lower number", 8, {"bbdd", "bbdd", "bbdd", "bbdd"}, 11},
        {"a dark line on white", 15, {"ffff", "ffff", "0000", "ffff"}, 0},
        {"green on green's background", 2, {"2222", "2a22", "2222", "2222"}, 10},
        {"a block of 2 x 1", 0, {"03"}, 3},
        {"a block of one pixel", 1, {"e"}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces set the counts to zero, which the increments below depend on.
        BlockColour::Counts counts{};
        for (const std::string& row : c.block) {
            for (const char digit : row) {
                ++counts[static_cast<std::size_t>(std::stoi(std::string(1, digit), nullptr, 16))];
            }
        }
        EXPECT_EQ(BlockColour(static_cast<std::uint8_t>(c.background)).of(counts), c.shown);
    }
}

// A graphics screen of background with a one-pixel white line, across the screen or down it,
// at each place within the blocks of 4 x 4 pixels that an 80 x 25 terminal's picture takes.
TEST(TerminalPicture, AThinLineShowsInTheReducedPicture) {
    const ColourDepth depths[] = {ColourDepth::TrueColour, ColourDepth::Monochrome};
    for (const ColourDepth depth : depths) {
        for (int offset = 0; offset < 4; ++offset) {
            for (const bool across : {true, false}) {
                SCOPED_TRACE(std::string(depth_name(depth)) +
                             (across ? ", across at y " : ", down at x ") +
                             std::to_string(40 + offset));
                Display display;
                display.set_graphics_mode();
                display.set_graphics_colours(pc_colour::kDarkGrey, 1);
                display.clear_screen();
                if (across) {
                    // With palette 1 colour 3 is the bright white expected below, and the ends at
                    // 319 and 199 take the line right to the edge of the screen.
                    display.draw_line(0, 40 + offset, 319, 40 + offset, 3);
                } else {
                    display.draw_line(40 + offset, 0, 40 + offset, 199, 3);
                }
                Terminal terminal(depth, {80, 25});
                terminal.show(display);
                // Pixel 10 of the reduced picture stands for pixels 40 to 43.
                const VtCell white = half_block(depth, pc_colour::kBrightWhite,
                                                pc_colour::kDarkGrey, pc_colour::kDarkGrey);
                // A line down the screen colours both pixels of a cell, giving a blank on white in
                // colour and a full block in monochrome. A line across takes just the upper half
                // of its cell.
                const VtCell upright = half_block(depth, pc_colour::kBrightWhite,
                                                  pc_colour::kBrightWhite, pc_colour::kDarkGrey);
                const VtCell grey = half_block(depth, pc_colour::kDarkGrey, pc_colour::kDarkGrey,
                                               pc_colour::kDarkGrey);
                // Every seventh cell along the line is looked at, up to column 77, or up to row 21
                // for a line down the screen, which has 25 rows of cells.
                for (int i = 0; i < 80; i += 7) {
                    if (across) {
                        // Reduced pixel row 10 is the upper half of cell row 5, since two pixel
                        // rows share a cell. Row 6 must be plain background, so the line may not
                        // spread into its neighbour.
                        EXPECT_TRUE(shows(terminal.screen.cell(5, i), white)) << "column " << i;
                        EXPECT_TRUE(shows(terminal.screen.cell(6, i), grey)) << "column " << i;
                    } else if (i < 25) {
                        EXPECT_TRUE(shows(terminal.screen.cell(i, 10), upright)) << "row " << i;
                        EXPECT_TRUE(shows(terminal.screen.cell(i, 11), grey)) << "row " << i;
                    }
                }
            }
        }
    }
}

// The dump's character rows, as code points.
std::vector<std::u32string> dumped_characters(const Display& display) {
    const std::string dump = screen_dump(display);
    // The character rows come first in the dump, one line each. Whatever follows them is not read.
    std::vector<std::u32string> rows(Display::kRows);
    std::size_t at = 0;
    for (std::u32string& row : rows) {
        // Advances by the length of each decoded character, so a row of box or block characters
        // still gives one code point per column. The dump has to be valid UTF-8 with a line break
        // after each row, or the loop and the dereference below do not hold.
        while (dump[at] != '\n') {
            const Utf8Character character = decode_utf8(std::string_view(dump).substr(at));
            row += *character.value;
            at += character.length;
        }
        ++at;
    }
    return rows;
}

// The characters of a text row as 80 cells show them: each followed by blanks to fill its
// `width` cells.
std::u32string spread(const std::u32string& characters, int width) {
    // At width 2, as for a screen of 40 columns, "AB" becomes "A B " with its last blank. At width
    // 1 nothing is added. Either way a full row comes to 80 cells.
    std::u32string cells;
    for (const char32_t character : characters) {
        cells += character;
        cells.append(static_cast<std::size_t>(width - 1), U' ');
    }
    return cells;
}

TEST(TerminalPicture, TextIsShownAsItsCharactersIn80By25Cells) {
    struct Case {
        const char* name;
        std::function<Display()> make;
        ColourDepth depth;
        TerminalSize size;
    };
    // Text keeps its 80 x 25 cells however much room there is, even at 319 x 100. The title in
    // colour at 320 x 100 is not in this list because there it is shown as a picture, which the
    // half block test checks.
    const Case cases[] = {
        {"title", title_screen, ColourDepth::TrueColour, {80, 25}},
        {"title", title_screen, ColourDepth::Colours16, {319, 100}},
        {"title", title_screen, ColourDepth::Colours256, {200, 60}},
        {"title", title_screen, ColourDepth::Monochrome, {320, 100}},
        {"warning", monochrome_warning, ColourDepth::Monochrome, {80, 25}},
        {"warning", monochrome_warning, ColourDepth::Monochrome, {101, 30}},
        {"warning", monochrome_warning, ColourDepth::TrueColour, {320, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + depth_name(c.depth) + " at " +
                     std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
        const Display display = c.make();
        Terminal terminal(c.depth, c.size);
        terminal.show(display);
        // The block of 80 x 25 is centred, rounding down: in 319 x 100 it starts at column 119 and
        // row 37.
        const int left = (c.size.columns - 80) / 2;
        const int top = (c.size.rows - 25) / 2;
        const int width = 80 / display.columns();
        const std::vector<std::u32string> dump = dumped_characters(display);
        for (int row = 0; row < Display::kRows; ++row) {
            const std::u32string expected = spread(dump[static_cast<std::size_t>(row)], width);
            EXPECT_TRUE(terminal.screen.row_text(top + row).substr(static_cast<std::size_t>(left),
                                                                   80) == expected)
                << "row " << row + 1;
            for (int column = 0; column < 80; ++column) {
                // The display counts rows and columns from 1 and the terminal screen from 0. At
                // width 2, terminal columns 0 and 1 both belong to text column 1, so the blank
                // that fills up a character must carry that character's background.
                const TextCell& text = display.cell(row + 1, column / width + 1);
                const bool colour = c.depth != ColourDepth::Monochrome;
                const VtCell expected_cell{
                    column % width == 0 ? expected[static_cast<std::size_t>(column)] : U' ',
                    colour ? shown_colour(c.depth, text.foreground & 15) : VtColour{},
                    colour ? shown_colour(c.depth, text.background & 15) : VtColour{}};
                EXPECT_TRUE(shows(terminal.screen.cell(top + row, left + column), expected_cell))
                    << "colours of row " << row + 1 << " column " << column + 1;
            }
        }
        if (c.depth != ColourDepth::Monochrome) {
            expect_border_around(terminal, {left, top, 80, 25}, display.border_colour());
        }
    }
}

// Counts the sequences that place the cursor by row and column, which end in H. It walks the bytes
// as sgr_sequences does and passes over other ways of moving.
int cursor_moves(std::string_view bytes) {
    int moves = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        moves += end != std::string_view::npos && bytes[end] == 'H' ? 1 : 0;
    }
    return moves;
}

// Cells that look different (a blank's foreground does not show).
int cells_that_differ(const VtScreen& a, const VtScreen& b) {
    // Both screens must have the same size, since the rows and columns of the first are used to
    // read the second.
    int differ = 0;
    for (int row = 0; row < a.rows(); ++row) {
        for (int column = 0; column < a.columns(); ++column) {
            differ += shows(a.cell(row, column), b.cell(row, column)) ? 0 : 1;
        }
    }
    return differ;
}

// The row's characters without the blanks after the last.
std::u32string trimmed(std::u32string row) {
    row.erase(row.find_last_not_of(U' ') + 1);
    return row;
}

std::string utf8_of(const std::u32string& text) {
    std::string bytes;
    for (const char32_t c : text) {
        append_utf8(bytes, c);
    }
    return bytes;
}

// Text that the game printed on a graphics screen, at its 1-based row and column.
struct PrintedText {
    int row;
    int column;
    std::string_view text;
};

// A panel of pixel value 1 over the whole screen on dark grey, the texts printed on it.
Display printed_on_a_panel(const std::vector<PrintedText>& texts) {
    Display display;
    display.set_graphics_mode();
    display.set_graphics_colours(pc_colour::kDarkGrey, 1);
    display.fill_box(0, 0, 319, 199, 1);
    for (const PrintedText& text : texts) {
        display.locate(text.row, text.column);
        display.print_text(text.text, false);
    }
    return display;
}

// The first of `count` pixels of a reduced picture whose block of the `emulated` pixels starts
// at `from` or after it (`count`: none does).
int first_block_from(int from, int count, int emulated) {
    int pixel = 0;
    while (pixel < count && pixel * emulated / count < from) {
        ++pixel;
    }
    return pixel;
}

// Whether the half blocks' picture from (left, top), `width` x `height` pixels, shows each text
// as its characters: each run of it (runs_of) as its string in the first row of the cells whose
// pixels start in its 8 x 8 cells, centred there, in the colour of pixel value 3 on that of 0;
// the rest of those cells, and those of the text's other blanks, blank in the colour of 0.
std::string characters_difference(const Terminal& terminal, const std::vector<PrintedText>& texts,
                                  int left, int top, int width, int height, int ink, int paper) {
    const bool colour = terminal.depth != ColourDepth::Monochrome;
    const VtColour foreground = colour ? shown_colour(terminal.depth, ink) : VtColour{};
    const VtColour background = colour ? shown_colour(terminal.depth, paper) : VtColour{};
    const int rows = (height + 1) / 2;
    for (const PrintedText& text : texts) {
        const int first_row = (first_block_from(8 * (text.row - 1), height, 200) + 1) / 2;
        const int end_row = std::min((first_block_from(8 * text.row, height, 200) + 1) / 2, rows);
        // The characters each cell should show, by the cells of text cells from the text's first.
        const int text_left = first_block_from(8 * (text.column - 1), width, Display::kWidth);
        const int text_end = first_block_from(
            8 * (text.column - 1 + static_cast<int>(text.text.size())), width, Display::kWidth);
        std::u32string shown(static_cast<std::size_t>(text_end - text_left), U' ');
        for (const test::TextRun& run : test::runs_of(text.text)) {
            const int column = text.column - 1 + static_cast<int>(run.first);
            const int run_left = first_block_from(8 * column, width, Display::kWidth);
            const int run_end = first_block_from(8 * (column + static_cast<int>(run.count)), width,
                                                 Display::kWidth);
            const int start = run_left + (run_end - run_left - static_cast<int>(run.count)) / 2;
            for (std::size_t i = 0; i < run.count; ++i) {
                shown[static_cast<std::size_t>(start - text_left) + i] =
                    static_cast<char32_t>(text.text[run.first + i]);
            }
        }
        for (int row = first_row; row < end_row; ++row) {
            for (int x = text_left; x < text_end; ++x) {
                const char32_t character =
                    row == first_row ? shown[static_cast<std::size_t>(x - text_left)] : U' ';
                const VtCell expected{character, foreground, background};
                if (!shows(terminal.screen.cell(top + row, left + x), expected)) {
                    return "\"" + std::string(text.text) + "\": the cell of row " +
                           std::to_string(row) + ", column " + std::to_string(x) +
                           " of the picture";
                }
            }
        }
    }
    return {};
}

TEST(TerminalPicture, TextOnAGraphicsScreenShowsAsItsCharactersWhereLettersCannotShow) {
    const std::vector<PrintedText> texts = {{3, 4, "Garvok:"},        {5, 6, " 8 "},
                                            {11, 15, "Garvok Wins!"}, {13, 15, "Drawn  Game!"},
                                            {15, 15, "Bye!"},         {17, 4, "ab   cd"}};
    const Display display = printed_on_a_panel(texts);
    struct Case {
        TerminalSize size;
        ColourDepth depth;
        Rectangle picture;  // in pixels: two rows of them a cell
    };
    const Case cases[] = {
        {{80, 25}, ColourDepth::TrueColour, {0, 0, 80, 50}},
        {{80, 25}, ColourDepth::Monochrome, {0, 0, 80, 50}},
        {{100, 40}, ColourDepth::Colours256, {2, 5, 96, 60}},
        {{129, 41}, ColourDepth::Colours16, {0, 0, 128, 80}},
        {{160, 50}, ColourDepth::TrueColour, {0, 0, 160, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(depth_name(c.depth)) + " at " + std::to_string(c.size.columns) +
                     " x " + std::to_string(c.size.rows));
        Terminal terminal(c.depth, c.size);
        terminal.show(display);
        EXPECT_EQ(
            characters_difference(terminal, texts, c.picture.left, c.picture.top, c.picture.columns,
                                  c.picture.rows, pc_colour::kBrightWhite, pc_colour::kDarkGrey),
            "");
        // Away from the text, the panel's half blocks.
        const VtCell panel =
            half_block(c.depth, pc_colour::kLightCyan, pc_colour::kLightCyan, pc_colour::kDarkGrey);
        EXPECT_TRUE(shows(terminal.screen.cell(c.picture.top + c.picture.rows / 2 - 1,
                                               c.picture.left + c.picture.columns - 1),
                          panel));
    }

    // At 80 x 25 each text cell is two cells across and one down: the rows read as the words,
    // each string in the middle of the cells its text cells take.
    Terminal at_80(ColourDepth::TrueColour, {80, 25});
    at_80.show(display);
    const auto row = [&](int at) { return utf8_of(trimmed(at_80.screen.row_text(at))); };
    EXPECT_EQ(row(2), std::string(9, ' ') + "Garvok:");
    EXPECT_EQ(row(4), std::string(12, ' ') + "8");
    EXPECT_EQ(row(10), std::string(34, ' ') + "Garvok Wins!");
    EXPECT_EQ(row(12), std::string(34, ' ') + "Drawn  Game!");
    EXPECT_EQ(row(14), std::string(30, ' ') + "Bye!");
    EXPECT_EQ(row(16), std::string(7, ' ') + "ab" + std::string(8, ' ') + "cd");

    // Where the letters show in the half blocks, from 168 x 53 cells on, the picture is the
    // pixels' alone.
    for (const TerminalSize size : {TerminalSize{168, 53}, TerminalSize{200, 60}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        Terminal terminal(ColourDepth::TrueColour, size);
        terminal.show(display);
        const int blocks = std::min(size.columns / 8, 2 * size.rows / 5);
        expect_half_block_picture(terminal, display, (size.columns - 8 * blocks) / 2,
                                  (size.rows - (5 * blocks + 1) / 2) / 2, 8 * blocks, 5 * blocks);
    }
}

TEST(TerminalPicture, TextDrawnOverOrClearedShowsItsPixelsAgain) {
    // A line through one letter, a box over another, a score that grows and shrinks, a result
    // printed over another, the screen cleared: update after update the terminal shows what a
    // terminal drawn whole from the screen shows, the letters drawn over as their pixels and the
    // others still as their string, placed anew.
    Display display = printed_on_a_panel({{11, 15, "Garvok Wins!"}, {5, 6, " 9 "}});
    Terminal terminal(ColourDepth::TrueColour, {80, 25});
    terminal.show(display);
    const auto same_as_drawn_whole = [&] {
        Terminal fresh(ColourDepth::TrueColour, {80, 25});
        fresh.show(display);
        return cells_that_differ(fresh.screen, terminal.screen);
    };
    // The row's characters from `column` on, as many as `text` has.
    const auto reads = [&](int row, int column, std::string_view text) {
        return utf8_of(terminal.screen.row_text(row).substr(static_cast<std::size_t>(column),
                                                            text.size())) == text;
    };
    const auto shows_anywhere = [&](int row, char32_t character) {
        return terminal.screen.row_text(row).find(character) != std::u32string::npos;
    };
    EXPECT_TRUE(reads(10, 34, "Garvok Wins!"));
    display.draw_line(116, 80, 116, 87, 2);  // through the 'G' (column 15: pixels 112 to 119)
    terminal.show(display);
    EXPECT_EQ(same_as_drawn_whole(), 0);
    EXPECT_NE(terminal.screen.cell(10, 28).character, U'G');
    EXPECT_FALSE(shows_anywhere(10, U'G'));
    EXPECT_TRUE(reads(10, 35, "arvok Wins!"));
    display.fill_box(200, 80, 207, 87, 3);  // over the '!' (column 26)
    terminal.show(display);
    EXPECT_EQ(same_as_drawn_whole(), 0);
    EXPECT_NE(terminal.screen.cell(10, 50).character, U'!');
    EXPECT_FALSE(shows_anywhere(10, U'!'));
    EXPECT_TRUE(reads(10, 35, "arvok Wins"));
    // The same letter printed again over the line shows as its character again.
    display.locate(11, 15);
    display.print_text("G", false);
    terminal.show(display);
    EXPECT_EQ(same_as_drawn_whole(), 0);
    EXPECT_TRUE(reads(10, 33, "Garvok Wins"));
    // A score of two figures takes two text cells, and one again.
    EXPECT_TRUE(reads(4, 12, "9 "));
    for (const std::string_view score : {" 10 ", " 8 "}) {
        display.locate(5, 6);
        display.print_text(score, false);
        terminal.show(display);
        EXPECT_EQ(same_as_drawn_whole(), 0) << score;
    }
    EXPECT_TRUE(reads(4, 12, "8   "));
    display.locate(5, 6);
    display.print_text(" 10 ", false);
    terminal.show(display);
    EXPECT_TRUE(reads(4, 13, "10"));
    // Another result printed over it.
    display.locate(11, 15);
    display.print_text("Drawn  Game!", false);
    terminal.show(display);
    EXPECT_EQ(same_as_drawn_whole(), 0);
    EXPECT_TRUE(reads(10, 34, "Drawn  Game!"));
    display.clear_screen();
    terminal.show(display);
    EXPECT_EQ(same_as_drawn_whole(), 0);
    EXPECT_EQ(terminal.screen.cell(10, 30).character, U' ');
    EXPECT_EQ(utf8_of(trimmed(terminal.screen.row_text(10))), "");
}

TEST(TerminalPicture, AWholeRedrawSetsEachColourOnceAndMovesOnlyAfterTheLastColumn) {
    Display display;
    display.set_graphics_mode();
    display.set_graphics_colours(pc_colour::kCyan, 0);
    display.clear_screen();
    Terminal terminal(ColourDepth::TrueColour, {330, 110});
    const std::string_view bytes = terminal.show(display);
    EXPECT_TRUE(bytes.starts_with(kWholeRedraw));
    // One background for the whole screen and no foreground, since a cleared screen is all blanks
    // and a blank's foreground would be wasted bytes.
    EXPECT_EQ(sgr_sequences(bytes), (std::vector<std::string>{"\x1b[0m", "\x1b[48;2;0;170;170m"}));
    EXPECT_EQ(cursor_moves(bytes), 110);  // once a row: after the last column the wrap pends
    // The empty rectangle leaves no picture to exempt, and the cleared screen has the colour of
    // its border, so each of the 330 x 110 cells is compared.
    expect_border_around(terminal, {0, 0, 0, 0}, pc_colour::kCyan);
}

TEST(TerminalPicture, OnlyTheCellsThatChangedAreWritten) {
    struct Case {
        const char* name;
        ColourDepth depth;
        TerminalSize size;
        std::function<Display()> make;
        std::function<void(Display&)> change;
        int changed_cells;
    };
    const auto set_pixel = [](int x, int y) {
        // Captures the coordinates by value because the inner function outlives this call. Adding
        // 1 modulo 4 gives a colour that is sure to differ from the old one, so any frame without
        // a change is the reduction's doing.
        return [x, y](Display& display) {
            display.write_pixel(x, y, static_cast<std::uint8_t>((display.pixel(x, y) + 1) % 4));
            display.screen_changed();
        };
    };
    const auto random_screen = [] { return random_pixels(pc_colour::kBlack, 1, 4); };
    const auto grey_screen = [] {
        Display display;
        display.set_graphics_mode();
        display.set_graphics_colours(pc_colour::kDarkGrey, 1);
        display.clear_screen();
        return display;
    };
    // At 80 x 25 a cell covers 4 x 8 pixels. Pixel (41, 10) lies in a block of pure background, so
    // one pixel of another colour changes it. Pixel (42, 10) shares its block with the white pixel
    // at (40, 8), and its new colour is nearer to the background than white, so the cell stays as
    // it was.
    const Case cases[] = {
        {"nothing changed", ColourDepth::TrueColour, {320, 100}, random_screen, [](Display&) {}, 0},
        {"one pixel", ColourDepth::TrueColour, {320, 100}, random_screen, set_pixel(100, 51), 1},
        {"one pixel at the last column",
         ColourDepth::Colours256,
         {320, 100},
         random_screen,
         set_pixel(319, 199),
         1},
        {"one pixel in a block of background",
         ColourDepth::Colours16,
         {80, 25},
         grey_screen,
         set_pixel(41, 10),
         1},
        {"one pixel in a block where white stays",
         ColourDepth::TrueColour,
         {80, 25},
         [&] {
             Display display = grey_screen();
             display.write_pixel(40, 8, 3);
             return display;
         },
         set_pixel(42, 10),
         0},
        {"one character in its cell's colours",
         ColourDepth::TrueColour,
         {80, 25},
         title_screen,
         [](Display& display) {
             const TextCell cell = display.cell(2, 2);
             // Printing in the colours the cell already has leaves the character as the sole
             // difference. It takes two terminal cells, but the second remains the same blank, so
             // one cell changes.
             display.set_text_colours(cell.foreground, cell.background);
             display.locate(2, 2);
             display.print_text("X", false);
         },
         1},
        {"one character without colour",
         ColourDepth::Monochrome,
         {81, 26},
         monochrome_warning,
         [](Display& display) {
             display.locate(20, 80);
             display.print_text("X", false);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Display display = c.make();
        Terminal terminal(c.depth, c.size);
        terminal.show(display);
        // A copy, because the second show() updates the terminal's screen in place.
        const VtScreen before = terminal.screen;
        c.change(display);
        const std::string_view bytes = terminal.show(display);
        EXPECT_EQ(cells_that_differ(before, terminal.screen), c.changed_cells);
        // A move, at most both colours, one character.
        EXPECT_LE(bytes.size(), static_cast<std::size_t>(c.changed_cells) * 50);
        // Together with the limit above, which comes to 0 bytes when no cell changes, this
        // requires an empty frame exactly when there is nothing to do.
        EXPECT_EQ(bytes.empty(), c.changed_cells == 0);
        // What a terminal drawn whole from this screen shows.
        Terminal fresh(c.depth, c.size);
        fresh.show(display);
        EXPECT_EQ(cells_that_differ(fresh.screen, terminal.screen), 0);
        // Shows that the picture remembers what the last update wrote. If it went on comparing
        // with the first frame, it would send the change a second time.
        EXPECT_TRUE(terminal.show(display).empty()) << "the same screen again";
    }
}

// Tells whether the screen changed since it last asked.
class ChangeFlag final : public ScreenObserver {
public:
    void screen_changed() override { changed = true; }
    // Starts as true so that the first wait draws a frame without needing a change. The reader
    // clears it, and it stays set however many changes come in between.
    bool changed = true;
};

// A whole match, from the title through crashes and lane changes to the verdict and back to
// text: each update is written where the one before left the terminal, and the terminal then
// shows what a terminal drawn whole from that screen shows.
TEST(TerminalPicture, UpdateAfterUpdateTheTerminalShowsTheScreen) {
    struct Case {
        ColourDepth depth;
        TerminalSize size;
        int compared_every;  // updates
    };
    const Case cases[] = {
        {ColourDepth::TrueColour, {320, 100}, 5},
        {ColourDepth::Colours256, {80, 25}, 1},
        {ColourDepth::Colours16, {200, 60}, 2},
        {ColourDepth::Monochrome, {100, 40}, 1},
    };
    std::string script = "clock 10:20:30.40\nat 100 key space\n";
    for (int ms = 1500; ms < 16000; ms += 900) {
        script += "at " + std::to_string(ms) + " key space\n";
    }
    script += "at 16000 key esc\nat 19000 key a\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(depth_name(c.depth)) + " at " + std::to_string(c.size.columns) +
                     " x " + std::to_string(c.size.rows));
        ChangeFlag flag;
        Display display(&flag);
        Terminal terminal(c.depth, c.size);
        HeadlessHost host(parse_replay_script(script));
        host.attach(display);
        int updates = 0;
        int wrong = 0;
        host.on_wait = [&] {
            if (!flag.changed) {
                return;
            }
            flag.changed = false;
            terminal.show(display);
            if (++updates % c.compared_every == 0 && wrong == 0) {
                Terminal fresh(c.depth, c.size);
                fresh.show(display);
                wrong = cells_that_differ(fresh.screen, terminal.screen);
                EXPECT_EQ(wrong, 0) << "update " << updates;
            }
        };
        Console console(host);
        EXPECT_EQ(run_game(display, console), 0);
        EXPECT_GT(updates, 150);
    }
}

TEST(TerminalPicture, ResizeAndRedrawWholeStartFromAClearedScreen) {
    const Display display = random_pixels(pc_colour::kMagenta, 0, 5);
    Terminal terminal(ColourDepth::TrueColour, {320, 100});
    terminal.show(display);

    // Whatever spoilt the screen, the whole picture comes back.
    Terminal reference(ColourDepth::TrueColour, {320, 100});
    reference.show(display);
    terminal.screen.apply("\x1b[7;9H\x1b[41mspoilt\x1b[2J\x1b[1;1Hxy");
    terminal.picture.redraw_whole();
    EXPECT_TRUE(terminal.show(display).starts_with(kWholeRedraw));
    EXPECT_EQ(cells_that_differ(reference.screen, terminal.screen), 0);

    // A new size: drawn whole again, in the new place.
    for (const TerminalSize size : {TerminalSize{200, 60}, TerminalSize{340, 120}}) {
        terminal.picture.resize(size);
        VtScreen resized(size.columns, size.rows);
        resized.apply("\x1b[44mleft over from the old size");
        const std::string bytes(terminal.picture.update(display));
        EXPECT_TRUE(bytes.starts_with(kWholeRedraw));
        resized.apply(bytes);
        Terminal fresh(ColourDepth::TrueColour, size);
        fresh.show(display);
        EXPECT_EQ(cells_that_differ(fresh.screen, resized), 0);
    }
}

TEST(TerminalPicture, BelowTheSmallestSizeTheWayOutShowsFirstAtAnySize) {
    // Short lines, wrapped and centred, in the terminal's own colours: the way out always (cut
    // to the rows there are), what size to make the terminal and what size it is only whole,
    // blank lines between them where the rows allow.
    struct Case {
        TerminalSize size;
        std::vector<std::u32string> rows;  // from the first, each without its trailing blanks
    };
    const Case cases[] = {
        {{80, 24},
         {U"", U"", U"", U"", U"", U"", U"", U"", U"",
          U"                                   ESC quits.", U"",
          U"                  Make the terminal at least 80 x 25 to play.", U"",
          U"                              This one is 80 x 24."}},
        {{79, 25},
         {U"", U"", U"", U"", U"", U"", U"", U"", U"", U"",
          U"                                  ESC quits.", U"",
          U"                  Make the terminal at least 80 x 25 to play.", U"",
          U"                             This one is 79 x 25."}},
        {{40, 10},
         {U"", U"", U"               ESC quits.", U"", U"          Make the terminal at",
          U"         least 80 x 25 to play.", U"", U"          This one is 40 x 10."}},
        {{20, 5},
         {U"     ESC quits.", U" Make the terminal", U"  at least 80 x 25", U"      to play.",
          U"This one is 20 x 5."}},
        {{12, 3}, {U"", U" ESC quits."}},
        {{5, 2}, {U" ESC", U"quits"}},
        {{1, 1}, {U"E"}},
    };
    const Display display = title_screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + " x " + std::to_string(c.size.rows));
        Terminal terminal(ColourDepth::TrueColour, c.size);
        EXPECT_TRUE(terminal.picture.too_small());
        terminal.show(display);
        for (int row = 0; row < c.size.rows; ++row) {
            const auto at = static_cast<std::size_t>(row);
            const std::u32string expected = at < c.rows.size() ? c.rows[at] : U"";
            EXPECT_TRUE(trimmed(terminal.screen.row_text(row)) == expected)
                << "row " << row << ": " << utf8_of(trimmed(terminal.screen.row_text(row)));
            for (int column = 0; column < c.size.columns; ++column) {
                EXPECT_EQ(terminal.screen.cell(row, column).background, VtColour{});
                EXPECT_EQ(terminal.screen.cell(row, column).foreground, VtColour{});
            }
        }
    }

    // Large enough again: the game's screen, drawn whole.
    Terminal terminal(ColourDepth::TrueColour, {80, 24});
    terminal.show(display);
    terminal.picture.resize({80, 25});
    EXPECT_FALSE(terminal.picture.too_small());
    terminal.screen = VtScreen(80, 25);
    terminal.show(display);
    const std::vector<std::u32string> dump = dumped_characters(display);
    for (int row = 0; row < Display::kRows; ++row) {
        EXPECT_TRUE(terminal.screen.row_text(row) == spread(dump[static_cast<std::size_t>(row)], 2))
            << "row " << row + 1;
    }
}

TEST(TerminalPicture, ATerminalLargerThanTheLargestIsDrawnInItsMiddle) {
    const TerminalSize size{1200, 600};
    Terminal terminal(ColourDepth::TrueColour, size);
    Display display = random_pixels(pc_colour::kBrown, 1, 6);
    const char* const first = terminal.picture.update(display).data();
    terminal.picture.redraw_whole();
    terminal.show(display);
    expect_half_block_picture(terminal, display, 440, 250, Display::kWidth, Display::kHeight);

    // Updates that change nearly every cell, then the border and all: the buffer made for the
    // largest update holds them, so none of them allocates.
    for (unsigned seed = 7; seed < 10; ++seed) {
        display = random_pixels(static_cast<int>(seed), 0, seed);
        const std::string_view bytes = terminal.picture.update(display);
        EXPECT_EQ(bytes.data(), first);
        EXPECT_LE(bytes.size(), TerminalPicture::largest_update_bytes(size));
        terminal.screen.apply(bytes);
    }
    expect_half_block_picture(terminal, display, 440, 250, Display::kWidth, Display::kHeight);
}

}  // namespace
// A status line goes in the row right below the picture where the terminal leaves one free, and
// nowhere else: never over the picture, nothing in a terminal it fills. Gone, the row is the
// picture's border again.
TEST(TerminalPicture, AStatusLineShowsInAFreeRowBelowThePictureOnly) {
    const std::string status = "Watching 0:05 / 0:19 at 2x";
    struct Case {
        std::string name;
        TerminalSize size;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        Display (*make)();
        // The reduced picture uses -2, which asks for exactly one changed row without saying
        // which.
        int status_row;  // -1: none free
    };
    // With 27 rows the text starts at row (27 - 25) / 2 = 1 and ends at row 25, which leaves row
    // 26 for the line.
    const Case cases[] = {
        {"text that fills the terminal", {80, 25}, title_screen, -1},
        {"text with a row below", {80, 27}, title_screen, 26},
        {"the reduced picture with rows below",
         {100, 34},
         [] { return random_pixels(pc_colour::kBrown, 1, 6); },
         -2},
        {"the exact picture that fills it", TerminalPicture::kExact,
         [] { return random_pixels(pc_colour::kBrown, 1, 6); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Display display = c.make();
        Terminal plain(ColourDepth::Colours256, c.size);
        plain.show(display);
        Terminal shown(ColourDepth::Colours256, c.size);
        shown.picture.set_status_line(status);
        shown.show(display);
        int differing_rows = 0;
        for (int row = 0; row < c.size.rows; ++row) {
            const std::u32string text = shown.screen.row_text(row);
            // A status line changes the characters of its row, so rows that read the same are
            // passed over here. The cell count after the loop is what limits changes of colour.
            if (text == plain.screen.row_text(row)) {
                continue;
            }
            ++differing_rows;
            const std::u32string wanted(status.begin(), status.end());
            EXPECT_NE(text.find(wanted), std::u32string::npos) << "row " << row;
            if (c.status_row >= 0) {
                EXPECT_EQ(row, c.status_row);
            }
            // Without the line, the row is border: blanks all of one colour.
            for (int column = 0; column < c.size.columns; ++column) {
                // Looks at the terminal without the line, to confirm that the row taken held no
                // part of the picture.
                const test::VtCell& cell = plain.screen.cell(row, column);
                EXPECT_EQ(cell.character, U' ') << "row " << row << " column " << column;
                EXPECT_TRUE(cell.background == plain.screen.cell(row, 0).background)
                    << "row " << row << " column " << column;
            }
        }
        // Nothing but that row changed, colours included.
        EXPECT_LE(cells_that_differ(shown.screen, plain.screen), c.size.columns);
        EXPECT_EQ(differing_rows, c.status_row == -1 ? 0 : 1);
        shown.picture.set_status_line({});
        // Goes to the terminal that still shows the line, so the update itself has to put the
        // border back.
        shown.show(display);
        EXPECT_EQ(cells_that_differ(shown.screen, plain.screen), 0) << "once the line has gone";
    }
}

}  // namespace garvok
