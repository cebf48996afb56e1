#include "platform/machine/screen/charset.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace garvok {
namespace {

// Eight rows a character in code order, drawn with '#' and '.' so the font can be read and
// edited as it looks; turned into bytes below, at compile time.
constexpr std::string_view kGlyphRows[] = {
#include "platform/machine/screen/charset_glyphs.inc"
};

static_assert(std::size(kGlyphRows) == 256 * 8,
              "charset_glyphs.inc must give eight rows for each of the 256 codes");

constexpr bool is_glyph_row(std::string_view row) {
    if (row.size() != 8) {
        return false;
    }
    for (const char pixel : row) {
        if (pixel != '#' && pixel != '.') {
            return false;
        }
    }
    return true;
}

constexpr bool all_glyph_rows_valid() {
    for (const std::string_view row : kGlyphRows) {
        if (!is_glyph_row(row)) {
            return false;
        }
    }
    return true;
}

static_assert(all_glyph_rows_valid(),
              "every row in charset_glyphs.inc must be exactly eight of '#' and '.'");

// The leftmost pixel goes to bit 7.
constexpr std::uint8_t row_bits(std::string_view row) {
    unsigned bits = 0;
    for (const char pixel : row) {
        bits = (bits << 1) | (pixel == '#' ? 1u : 0u);
    }
    return static_cast<std::uint8_t>(bits);
}

constexpr std::array<Glyph, 256> make_glyphs() {
    std::array<Glyph, 256> glyphs{};
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        for (std::size_t y = 0; y < 8; ++y) {
            glyphs[code][y] = row_bits(kGlyphRows[code * 8 + y]);
        }
    }
    return glyphs;
}

constexpr std::array<Glyph, 256> kGlyphs = make_glyphs();

// Codes 0 to 31: the blank for 0, then the pictures the machine draws for control codes.
constexpr std::u32string_view kLowCharacters = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

// Codes 128 to 255, sixteen a line.
constexpr std::u32string_view kHighCharacters =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(kLowCharacters.size() == 32);
static_assert(kHighCharacters.size() == 128);

constexpr char32_t kHouse = U'\u2302';  // ⌂, the picture for code 127

}  // namespace

const Glyph& glyph(std::uint8_t code) {
    return kGlyphs[code];
}

char32_t cp437_to_unicode(std::uint8_t code) {
    if (code < 32) {
        return kLowCharacters[code];
    }
    if (code == 127) {
        return kHouse;
    }
    if (code < 128) {
        return static_cast<char32_t>(code);
    }
    return kHighCharacters[code - 128u];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
    if (code_point >= U' ' && code_point < 127) {
        return static_cast<std::uint8_t>(code_point);
    }
    // Two Greek letters the PC's set shows with the look-alike it has.
    if (code_point == U'\u03B2') {  // beta, shown as sharp s
        return std::uint8_t{0xE1};
    }
    if (code_point == U'\u03BC') {  // mu, shown as the micro sign
        return std::uint8_t{0xE6};
    }
    for (int code = 128; code < 256; ++code) {
        if (cp437_to_unicode(static_cast<std::uint8_t>(code)) == code_point) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace garvok
