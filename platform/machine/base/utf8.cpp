#include "platform/machine/base/utf8.h"

namespace garvok {

namespace {

// What a lead byte begins: the sequence's length, its bits of the value, and the range its
// second byte must lie in (Unicode's table of well-formed byte sequences). The ranges keep out
// the overlong forms (C0, C1, E0 80-9F, F0 80-8F), the surrogate halves (ED A0-BF) and
// everything past U+10FFFF (F4 90-BF, F5-FF); later bytes are any continuation byte, 80-BF.
struct LeadForm {
    std::size_t length = 0;  // 0: the byte begins no character
    char32_t bits = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

LeadForm lead_form(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, lead & 0x1Fu};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, lead & 0x0Fu, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, lead & 0x07u, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

}  // namespace

bool begins_utf8_character(unsigned char byte) {
    return byte < 0x80 || lead_form(byte).length != 0;
}

Utf8Character decode_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {static_cast<char32_t>(lead), 1};
    }
    const LeadForm form = lead_form(lead);
    if (form.length == 0) {
        return {std::nullopt, 1};
    }
    char32_t value = form.bits;
    for (std::size_t i = 1; i < form.length; ++i) {
        if (i == text.size()) {
            return {std::nullopt, i};
        }
        const auto next = static_cast<unsigned char>(text[i]);
        const unsigned char low = i == 1 ? form.second_low : 0x80;
        const unsigned char high = i == 1 ? form.second_high : 0xBF;
        if (next < low || next > high) {
            return {std::nullopt, i};
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    return {value, form.length};
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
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
