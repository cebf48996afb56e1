#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace garvok {

// The character at the start of some UTF-8 text, as the hosts read typed text and as every
// shown text is checked.
struct Utf8Character {
    // None when the bytes are malformed: a byte that cannot start a character, or a sequence
    // cut short by a byte that does not continue it or by the end of the text.
    std::optional<char32_t> value;
    // The bytes it took: the whole sequence; for malformed bytes, the lead and the continuation
    // bytes before the one that broke it (at least 1), so that reading goes on from there.
    std::size_t length = 0;
};

// Decodes the character at the start of `text` (nothing, of length 0, when it is empty),
// strictly: a lead byte is 00-7F or C2-F4, and a character has only its shortest form, is no
// surrogate half (U+D800 to U+DFFF) and is at most U+10FFFF; anything else is malformed, and
// a continuation byte with nothing before it is malformed on its own.
Utf8Character decode_utf8(std::string_view text);

// Whether a byte can begin a character: whether some bytes after it complete one.
bool begins_utf8_character(unsigned char byte);

// Appends a character as UTF-8: 1 to 4 bytes, by its value up to U+10FFFF.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace garvok
