/*
 * Converts text between UTF-8 and UTF-16 through the Windows API, with two calls each way: the
 * first validates and measures, the second fills a string of exactly that size. The strict flags
 * make the measuring call fail on malformed input instead of substituting a replacement character.
 */
#include "platform/machine/base/wide_text.h"

#include <windows.h>

#include <climits>

namespace garvok {

std::optional<std::wstring> wide_text(std::string_view utf8) {
    // The API rejects a zero length, so without this an empty string would be reported as invalid.
    if (utf8.empty()) {
        return std::wstring();
    }
    // The API takes its lengths as int, so a larger size would not survive the cast below.
    if (utf8.size() > INT_MAX) {
        return std::nullopt;
    }
    const int length = static_cast<int>(utf8.size());
    const int wide_length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wide_length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                        wide_length);
    return wide;
}

std::optional<std::string> utf8_text(std::wstring_view wide) {
    if (wide.empty()) {
        return std::string();
    }
    if (wide.size() > INT_MAX) {
        return std::nullopt;
    }
    const int length = static_cast<int>(wide.size());
    const int utf8_length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length,
                                                nullptr, 0, nullptr, nullptr);
    if (utf8_length <= 0) {
        return std::nullopt;
    }
    std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, utf8.data(),
                        utf8_length, nullptr, nullptr);
    return utf8;
}

}  // namespace garvok
