/*
 * Checks strict UTF-8 decoding, the test for lead bytes and the encoder against fixed
 * expectations. A table of byte strings, good and broken, runs through decode_utf8, which must
 * give both the character and the number of bytes it took. The lead-byte check goes through all
 * 256 byte values, and the encoding check feeds its own output back to the decoder, so that the
 * two must agree. The tests share no changing state and can run in any order.
 */
#include "platform/machine/base/utf8.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace garvok {
namespace {

using namespace std::string_view_literals;

struct Utf8Case {
    const char* name;
    // The sv literals carry their length, so a zero byte does not end the text: "\0x"sv holds two
    // bytes.
    std::string_view text;
    // Empty when no character can be decoded, which keeps failure apart from a decoded zero byte,
    // whose value is U'\0'.
    std::optional<char32_t> value;
    // For broken input, the bytes that could still begin a character: E2 82 "(" takes 2, but ED A0
    // 80 takes 1, as A0 cannot follow ED. It is 0 only for the empty text.
    std::size_t length;
};

constexpr Utf8Case kCases[] = {
    {"empty text", ""sv, std::nullopt, 0},
    {"one byte", "a"sv, U'a', 1},
    {"zero byte", "\0x"sv, U'\0', 1},
    {"highest one byte", "\x7F"sv, U'\x7F', 1},
    {"two bytes", "\xC3\xA9"sv, U'\u00E9', 2},
    {"three bytes", "\xE2\x82\xAC"sv, U'\u20AC', 3},
    {"four bytes", "\xF0\x9F\x98\x80"sv, U'\U0001F600', 4},
    {"only the first character", "\xC3\xA9z"sv, U'\u00E9', 2},
    {"continuation byte as lead", "\x80\x80"sv, std::nullopt, 1},
    {"five byte lead", "\xF8\x88\x80\x80\x80"sv, std::nullopt, 1},
    {"byte FF", "\xFF"sv, std::nullopt, 1},
    {"two bytes cut short", "\xC3"sv, std::nullopt, 1},
    {"three bytes cut short", "\xE2\x82"sv, std::nullopt, 2},
    {"four bytes cut short", "\xF0\x9F\x98"sv, std::nullopt, 3},
    {"bad second byte", "\xC3("sv, std::nullopt, 1},
    {"bad third byte", "\xE2\x82("sv, std::nullopt, 2},
    {"bad fourth byte", "\xF0\x9F\x98\xC3\xA9"sv, std::nullopt, 3},
    {"zero byte cuts a character", "\xE2\0\xAC"sv, std::nullopt, 1},
    // Strictly: each character in its shortest form only, no surrogate half, nothing past
    // U+10FFFF; the bytes before the one that broke it are what it took.
    {"overlong slash", "\xC0\xAF"sv, std::nullopt, 1},
    {"overlong two bytes", "\xC1\xBF"sv, std::nullopt, 1},
    {"overlong zero", "\xE0\x80\x80"sv, std::nullopt, 1},
    {"overlong ESC", "\xE0\x80\x9B"sv, std::nullopt, 1},
    {"overlong three bytes", "\xE0\x9F\xBF"sv, std::nullopt, 1},
    {"first of three bytes", "\xE0\xA0\x80"sv, U'\u0800', 3},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF"sv, std::nullopt, 1},
    {"first of four bytes", "\xF0\x90\x80\x80"sv, U'\U00010000', 4},
    {"surrogate", "\xED\xA0\x80"sv, std::nullopt, 1},
    {"last surrogate", "\xED\xBF\xBF"sv, std::nullopt, 1},
    {"just below the surrogates", "\xED\x9F\xBF"sv, U'\uD7FF', 3},
    {"just above the surrogates", "\xEE\x80\x80"sv, U'\uE000', 3},
    {"the last character", "\xF4\x8F\xBF\xBF"sv, U'\U0010FFFF', 4},
    {"past the last character", "\xF4\x90\x80\x80"sv, std::nullopt, 1},
    {"lead F5", "\xF5\xB5\xB5"sv, std::nullopt, 1},
    {"lead F7", "\xF7\xBF\xBF\xBF"sv, std::nullopt, 1},
    {"byte FF and continuations", "\xFF\x97\x9E"sv, std::nullopt, 1},
    {"byte FE", "\xFE"sv, std::nullopt, 1},
    {"cut short after a good second byte", "\xF4\x8F"sv, std::nullopt, 2},
};

TEST(Utf8, DecodesTheFirstCharacterAndSaysHowManyBytesItTook) {
    for (const Utf8Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Utf8Character decoded = decode_utf8(c.text);
        EXPECT_EQ(decoded.value, c.value);
        EXPECT_EQ(decoded.length, c.length);
    }
}

TEST(Utf8, ALeadByteIsOneThatSomeBytesAfterItComplete) {
    // An int counter, since an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        // 80 to BF only continue a character, C0 and C1 could begin only overlong forms, and F5
        // upward would pass U+10FFFF.
        const bool lead = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
        EXPECT_EQ(begins_utf8_character(static_cast<unsigned char>(byte)), lead) << byte;
    }
}

TEST(Utf8, EncodesEachLengthOfCharacterAndDecodesBack) {
    struct Case {
        char32_t value;
        std::string_view bytes;
    };
    const Case cases[] = {
        {U'A', "A"sv},
        {U'\u00E9', "\xC3\xA9"sv},              // é, code page 437's 130
        {U'\u07FF', "\xDF\xBF"sv},              // the last of two bytes
        {U'\u2580', "\xE2\x96\x80"sv},          // the upper half block
        {U'\uFFFD', "\xEF\xBF\xBD"sv},          // the last of three bytes
        {U'\U0001F600', "\xF0\x9F\x98\x80"sv},  // four bytes
    };
    for (const Case& c : cases) {
        // The text already present exposes an append that overwrites: the bytes of é must start at
        // index 1.
        std::string out = "x";
        append_utf8(out, c.value);
        EXPECT_EQ(out.substr(1), c.bytes) << static_cast<std::uint32_t>(c.value);
        const Utf8Character decoded = decode_utf8(std::string_view(out).substr(1));
        EXPECT_EQ(decoded.value, c.value);
        EXPECT_EQ(decoded.length, c.bytes.size());
    }
}

}  // namespace
}  // namespace garvok
