/*
 * Decodes the first character of a text: the lead byte gives the length and the top bits, each
 * continuation byte six more.
 */
#include "platform/utf8.h"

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
            // A broken sequence counts only the bytes before the break, so the byte that broke it
            // can start the next character.
            return {std::nullopt, i};
        }
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return {std::nullopt, i};
        }
        // C3 A9: 3 shifted by 6, with 29 hex, gives E9.
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, length};
}

}  // namespace garvok
