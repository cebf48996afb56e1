// Text from outside shown in a message: escaped, so that a terminal obeys none of it, and cut,
// so that every message is one line of bounded length.

#include "platform/machine/base/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace garvok {
namespace {

TEST(ShownText, ShowsControlBytesEscapedAndStopsAfterEightyCharacters) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"at 1 key space", "at 1 key space"},
        {"bell\a\tend\x1b[2J", "bell\\x07\\tend\\x1b[2J"},
        {"back\\slash \x7f", "back\\\\slash \\x7f"},
        {"caf\xc3\xa9 \xe2\x96\x88", "caf\xc3\xa9 \xe2\x96\x88"},  // UTF-8 stays
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\xc2\\x9b31m"},                  // a C1 control
        {"bad \xc3(\xff", "bad \\xc3(\\xff"},  // not UTF-8
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(80, 'x') + "..."},
        {std::string(79, 'x') + "\x01yz", std::string(79, 'x') + "\\x01..."},
        {std::string(100, '\x01'),
         [] {
             std::string escaped;
             for (int i = 0; i < 80; ++i) {
                 escaped += "\\x01";
             }
             return escaped + "...";
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_text(c.text), c.quoted);
    }
}

// Bytes that are not UTF-8 by the strict reading are escaped one by one, the continuation bytes
// after a broken lead too, so that none reaches a terminal raw; what is UTF-8 stays as it is.
TEST(ShownText, EscapesEveryByteThatIsNotStrictUtf8) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const std::vector<Case> cases = {
        {"zz\xe0\x80\x9bzz", "zz\\xe0\\x80\\x9bzz"},   // an overlong ESC
        {"zz\xf5\xb5\xb5zz", "zz\\xf5\\xb5\\xb5zz"},   // a lead past U+10FFFF
        {"zz\xed\xa0\x80zz", "zz\\xed\\xa0\\x80zz"},   // a surrogate half
        {"zz\xff\x97\x9ezz", "zz\\xff\\x97\\x9ezz"},   // FF and stray continuations
        {"\xc0\xaf\xc1\xbf", "\\xc0\\xaf\\xc1\\xbf"},  // overlong two-byte forms
        {"\xf0\x8f\xbf\xbf", "\\xf0\\x8f\\xbf\\xbf"},  // an overlong four-byte form
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"\x80\xbf", "\\x80\\xbf"},                    // continuations with nothing before
        {"\xe2\x82", "\\xe2\\x82"},                    // cut short by the end
        {"\xe2\x82\x1b[2J", "\\xe2\\x82\\x1b[2J"},     // cut short by a control byte
        // The edges of what is UTF-8 stay: U+0800, U+D7FF, U+E000, U+10000 and U+10FFFF.
        {"\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80", "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80"},
        {"\xf0\x90\x80\x80\xf4\x8f\xbf\xbf", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown_text(c.text), c.quoted) << escaped_text(c.text);
    }
}

// A library's or the system's reason is cut later than a name: real ones stay whole.
TEST(ShownText, ShowsAReasonWholeUpToTwoHundredCharacters) {
    const std::string reason = "ALSA: Couldn't open audio device: No such file or directory";
    EXPECT_EQ(shown_reason(reason), reason);
    EXPECT_EQ(shown_reason(std::string(200, 'r')), std::string(200, 'r'));
    EXPECT_EQ(shown_reason(std::string(5'000'000, 'r')), std::string(200, 'r') + "...");
    EXPECT_EQ(shown_reason("Audio target 'x\x1b]0;T\a' not available"),
              "Audio target 'x\\x1b]0;T\\x07' not available");
}

}  // namespace
}  // namespace garvok
