#pragma once

#include <string>
#include <string_view>

namespace garvok::test {

// `text` as one word of a POSIX shell command line, whatever it holds.
inline std::string shell_quoted(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        word += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    }
    return word + "'";
}

// A program's output up to its first line break.
inline std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

}  // namespace garvok::test
