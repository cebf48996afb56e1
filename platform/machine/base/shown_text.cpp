#include "platform/machine/base/shown_text.h"

#include "platform/machine/base/utf8.h"

namespace garvok {

namespace {

// The length of the UTF-8 character at the start of `text` when it may be shown as it is: well
// formed by the strict decoder, and not a C1 control (U+0080 to U+009F, which some terminals
// obey); else 0.
std::size_t printable_utf8_length(std::string_view text) {
    const Utf8Character character = decode_utf8(text);
    if (!character.value || (*character.value >= 0x80 && *character.value <= 0x9F)) {
        return 0;
    }
    return character.length;
}

void append_escaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (byte == '\t') {
        out += "\\t";
    } else if (byte == '\\') {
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
            length = 1;
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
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
