/*
 * Walks the text from its front and, for each step, either copies a whole character or writes a
 * backslash escape for a single byte. Bytes from 0x80 up are first checked as the start of a
 * sequence, and a length of 0 from that check sends them to the escape. The two short wrappers
 * differ only in the limit they pass.
 */
#include "platform/base/shown_text.h"

namespace garvok {

namespace {

// The length of the UTF-8 sequence at the start of `text` for a printable character (not a C1
// control), or 0.
std::size_t printable_utf8_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0                 ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 0;
    // Testing the size here keeps text[i] below inside the view when the text ends in
    // mid-sequence.
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // U+0080 to U+009F are the C1 controls, which some terminals obey.
    const bool c1_control = lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    return c1_control ? 0 : length;
}

void append_escaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (byte == '\t') {
        out += "\\t";
    } else if (byte == '\\') {
        // Doubled, so that a backslash in the text cannot be read as the start of an escape.
        out += "\\\\";
    } else {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
}

}  // namespace

std::string escaped_text(std::string_view text, std::size_t longest) {
    std::string out;
    std::size_t characters = 0;
    while (!text.empty() && characters < longest) {
        const auto byte = static_cast<unsigned char>(text[0]);
        std::size_t length = 1;
        if (byte >= 0x80) {
            length = printable_utf8_length(text);
        }
        if (length == 0 || byte < 0x20 || byte == 0x7F || byte == '\\') {
            append_escaped(out, byte);
            // Only the first byte of a rejected sequence is consumed and the next is examined
            // afresh: C2 9B comes out as \xc2\x9b.
            length = 1;
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
        // An escape counts as one character although it adds two or four to the output.
        ++characters;
    }
    if (!text.empty()) {
        out += "...";
    }
    return out;
}

std::string shown_text(std::string_view text) {
    constexpr std::size_t kLongestQuote = 80;  // characters
    return escaped_text(text, kLongestQuote);
}

std::string shown_reason(std::string_view text) {
    constexpr std::size_t kLongestReason = 200;  // characters
    return escaped_text(text, kLongestReason);
}

}  // namespace garvok
