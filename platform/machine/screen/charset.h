#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace garvok {

// One 8 x 8 character of the machine's character set: eight rows, top first; in each row bit 7
// is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a code page 437 character.
const Glyph& glyph(std::uint8_t code);

// The Unicode character a code page 437 character is shown as in text dumps: 0 as a blank,
// 1 to 31 and 127 as their pictures.
char32_t cp437_to_unicode(std::uint8_t code);

// The code page 437 code of a typed character; none for characters the PC cannot show and for
// control characters.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

}  // namespace garvok
