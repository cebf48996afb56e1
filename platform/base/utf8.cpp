/*
 * Converts between UTF-8 bytes and code points, one character per call. Decoding takes the length
 * and the top bits from the lead byte, then six bits from each continuation byte; encoding splits
 * a value the same way. No state is kept between calls, so a caller moves through a text by the
 * returned length.
 */
#include "platform/base/utf8.h"

namespace garvok {

Utf8Character decode_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {static_cast<char32_t>(lead), 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return {std::nullopt, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == text.size()) {
            return {std::nullopt, i};
        }
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            // The breaking byte is not counted: E2 41 gives length 1, so the next read starts at
            // 41.
            return {std::nullopt, i};
        }
        // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, length};
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    // The smallest range is tested first, so a value gets its shortest form.
    if (code_point < 0x80) {
        byte(code_point);
    } else if (code_point < 0x800) {
        byte(0xC0 | (code_point >> 6));
        byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        byte(0xE0 | (code_point >> 12));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    } else {
        byte(0xF0 | (code_point >> 18));
        byte(0x80 | ((code_point >> 12) & 0x3F));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    }
}

}  // namespace garvok
