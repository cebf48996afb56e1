// Any bytes shown as a message shows them: the text that comes out is well-formed UTF-8 by the
// strict reading and holds no control character (C0, DEL or C1), so a terminal obeys none of it;
// and it is cut where the length asks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/machine/base/shown_text.h"
#include "platform/machine/base/utf8.h"

namespace {

bool is_control(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

void check_shown(std::string_view shown) {
    while (!shown.empty()) {
        const garvok::Utf8Character character = garvok::decode_utf8(shown);
        if (!character.value || is_control(*character.value)) {
            std::abort();
        }
        shown.remove_prefix(character.length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string whole = garvok::escaped_text(text);
    check_shown(whole);
    // Nothing is dropped uncut: every byte comes out as itself or as its escape.
    if (whole.size() < size) {
        std::abort();
    }
    check_shown(garvok::shown_text(text));
    check_shown(garvok::shown_reason(text));
    return 0;
}
