#include "platform/machine/screen/charset.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace garvok {
namespace {

bool lit(const Glyph& rows, std::size_t x, std::size_t y) {
    return ((static_cast<unsigned>(rows[y]) >> (7 - x)) & 1u) != 0;
}

// Column x read top to bottom, row 0 in bit 7, so it compares like a row.
std::uint8_t column_bits(const Glyph& rows, std::size_t x) {
    unsigned bits = 0;
    for (std::size_t y = 0; y < 8; ++y) {
        bits = (bits << 1) | (lit(rows, x, y) ? 1u : 0u);
    }
    return static_cast<std::uint8_t>(bits);
}

// What an arm looks like where it crosses an edge: none, single (column or row 3) or double
// (columns or rows 2 and 4).
enum class Arm { None, Single, Double };

std::uint8_t edge_bits(Arm arm) {
    switch (arm) {
        case Arm::None: return 0x00;
        case Arm::Single: return 0x10;
        case Arm::Double: return 0x28;
    }
    return 0xFF;
}

struct BoxCharacter {
    std::uint8_t code;
    Arm up, down, left, right;
};

constexpr Arm N = Arm::None;
constexpr Arm S = Arm::Single;
constexpr Arm D = Arm::Double;

// Codes 179 to 218 and where their lines leave the cell.
constexpr BoxCharacter kBoxCharacters[] = {
    {179, S, S, N, N}, {180, S, S, S, N}, {181, S, S, D, N}, {182, D, D, S, N}, {183, N, D, S, N},
    {184, N, S, D, N}, {185, D, D, D, N}, {186, D, D, N, N}, {187, N, D, D, N}, {188, D, N, D, N},
    {189, D, N, S, N}, {190, S, N, D, N}, {191, N, S, S, N}, {192, S, N, N, S}, {193, S, N, S, S},
    {194, N, S, S, S}, {195, S, S, N, S}, {196, N, N, S, S}, {197, S, S, S, S}, {198, S, S, N, D},
    {199, D, D, N, S}, {200, D, N, N, D}, {201, N, D, N, D}, {202, D, N, D, D}, {203, N, D, D, D},
    {204, D, D, N, D}, {205, N, N, D, D}, {206, D, D, D, D}, {207, S, N, D, D}, {208, D, N, S, S},
    {209, N, S, D, D}, {210, N, D, S, S}, {211, D, N, N, S}, {212, S, N, N, D}, {213, N, S, N, D},
    {214, N, D, N, S}, {215, D, D, S, S}, {216, S, S, D, D}, {217, S, N, S, N}, {218, N, S, N, S},
};

TEST(Charset, BoxLinesCrossEachEdgeWhereNeighboursExpectThem) {
    for (const BoxCharacter& box : kBoxCharacters) {
        SCOPED_TRACE(static_cast<int>(box.code));
        const Glyph& rows = glyph(box.code);
        // The two outermost rows and columns, so a line runs in from the edge, not just touches it.
        EXPECT_EQ(rows[0], edge_bits(box.up));
        EXPECT_EQ(rows[1], edge_bits(box.up));
        EXPECT_EQ(rows[6], edge_bits(box.down));
        EXPECT_EQ(rows[7], edge_bits(box.down));
        EXPECT_EQ(column_bits(rows, 0), edge_bits(box.left));
        EXPECT_EQ(column_bits(rows, 1), edge_bits(box.left));
        EXPECT_EQ(column_bits(rows, 6), edge_bits(box.right));
        EXPECT_EQ(column_bits(rows, 7), edge_bits(box.right));
    }
}

// Number of separate 4-connected lines in a picture of cells drawn from the given codes.
int connected_lines(const std::vector<std::vector<std::uint8_t>>& cells) {
    const std::size_t height = cells.size() * 8;
    const std::size_t width = cells[0].size() * 8;
    auto pixel = [&](std::size_t x, std::size_t y) {
        return lit(glyph(cells[y / 8][x / 8]), x % 8, y % 8);
    };
    std::vector<bool> seen(width * height, false);
    int lines = 0;
    for (std::size_t start = 0; start < width * height; ++start) {
        if (seen[start] || !pixel(start % width, start / width)) {
            continue;
        }
        ++lines;
        std::vector<std::size_t> pending{start};
        seen[start] = true;
        while (!pending.empty()) {
            const std::size_t at = pending.back();
            pending.pop_back();
            const std::size_t x = at % width;
            const std::size_t y = at / width;
            const std::size_t neighbours[] = {x > 0 ? at - 1 : at, x + 1 < width ? at + 1 : at,
                                              y > 0 ? at - width : at,
                                              y + 1 < height ? at + width : at};
            for (const std::size_t next : neighbours) {
                if (!seen[next] && pixel(next % width, next / width)) {
                    seen[next] = true;
                    pending.push_back(next);
                }
            }
        }
    }
    return lines;
}

TEST(Charset, BoxesJoinIntoClosedLines) {
    // A single box and a box with double top and bottom are each one line; a double frame is
    // an outer and an inner line, and a single grid inside it joins the inner one; single top
    // and bottom lines join both lines of double sides into one.
    EXPECT_EQ(connected_lines({{218, 196, 191}, {179, 32, 179}, {192, 196, 217}}), 1);
    EXPECT_EQ(connected_lines({{213, 205, 184}, {179, 32, 179}, {212, 205, 190}}), 1);
    EXPECT_EQ(connected_lines({{201, 205, 187}, {186, 32, 186}, {200, 205, 188}}), 2);
    EXPECT_EQ(connected_lines({{201, 205, 209, 205, 187},
                               {186, 32, 179, 32, 186},
                               {199, 196, 197, 196, 182},
                               {186, 32, 179, 32, 186},
                               {200, 205, 207, 205, 188}}),
              2);
    EXPECT_EQ(connected_lines(
                  {{214, 196, 210, 196, 183}, {186, 32, 186, 32, 186}, {211, 196, 208, 196, 189}}),
              1);
}

TEST(Charset, BlocksFillTheirPartOfTheCell) {
    for (std::size_t y = 0; y < 8; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(glyph(219)[y], 0xFF);
        EXPECT_EQ(glyph(220)[y], y < 4 ? 0x00 : 0xFF);
        EXPECT_EQ(glyph(221)[y], 0xF0);
        EXPECT_EQ(glyph(222)[y], 0x0F);
        EXPECT_EQ(glyph(223)[y], y < 4 ? 0xFF : 0x00);
    }
}

TEST(Charset, ShadesAreEvenPatternsOfRisingDensity) {
    const int expected_lit[] = {16, 32, 48};
    for (std::uint8_t code = 176; code <= 178; ++code) {
        SCOPED_TRACE(static_cast<int>(code));
        const Glyph& rows = glyph(code);
        int count = 0;
        for (std::size_t y = 0; y < 8; ++y) {
            // Repeating every four pixels both ways, a shade shows no seam between cells.
            EXPECT_EQ(rows[y], rows[(y + 4) % 8]);
            EXPECT_EQ(rows[y] >> 4, rows[y] & 0x0F);
            for (std::size_t x = 0; x < 8; ++x) {
                count += lit(rows, x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(count, expected_lit[code - 176]);
    }
}

TEST(Charset, BlanksAreEmpty) {
    for (const int code : {0, 32, 255}) {
        EXPECT_EQ(glyph(static_cast<std::uint8_t>(code)), Glyph{}) << code;
    }
}

TEST(Charset, PrintableAsciiIsDistinctAndVisible) {
    std::set<Glyph> seen;
    for (std::uint8_t code = 33; code <= 126; ++code) {
        EXPECT_NE(glyph(code), Glyph{}) << code;
        EXPECT_TRUE(seen.insert(glyph(code)).second) << code;
    }
}

TEST(Charset, PrintableAsciiLeavesTheRightColumnAndBottomRowForSpacing) {
    constexpr std::string_view kDescenders = ",;_gjpqy";
    for (std::uint8_t code = 33; code <= 126; ++code) {
        const Glyph& rows = glyph(code);
        if (code != '_') {
            EXPECT_EQ(column_bits(rows, 7), 0) << code;
        }
        if (kDescenders.find(static_cast<char>(code)) == std::string_view::npos) {
            EXPECT_EQ(rows[7], 0) << code;
        }
    }
}

TEST(Charset, Cp437ToUnicode) {
    EXPECT_EQ(cp437_to_unicode(0), U'\u0020');
    EXPECT_EQ(cp437_to_unicode(1), U'\u263A');
    EXPECT_EQ(cp437_to_unicode(31), U'\u25BC');
    EXPECT_EQ(cp437_to_unicode(127), U'\u2302');
    EXPECT_EQ(cp437_to_unicode(128), U'\u00C7');
    EXPECT_EQ(cp437_to_unicode(179), U'\u2502');
    EXPECT_EQ(cp437_to_unicode(205), U'\u2550');
    EXPECT_EQ(cp437_to_unicode(213), U'\u2552');
    EXPECT_EQ(cp437_to_unicode(254), U'\u25A0');
    EXPECT_EQ(cp437_to_unicode(255), U'\u00A0');
    for (std::uint8_t code = 32; code <= 126; ++code) {
        EXPECT_EQ(cp437_to_unicode(code), static_cast<char32_t>(code));
    }
}

TEST(Charset, Cp437ToUnicodeShowsEveryCodeDifferentlyButZero) {
    // Only 0 and 32 share a character, the blank; a slip in the table shows as a repeat.
    std::set<char32_t> seen;
    for (unsigned code = 1; code < 256; ++code) {
        EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<std::uint8_t>(code))).second) << code;
    }
}

}  // namespace
}  // namespace garvok
