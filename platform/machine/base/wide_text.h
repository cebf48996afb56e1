#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace garvok {

// Windows' own text is UTF-16; the programs' is UTF-8. Both ways exact: none for text that is
// not valid in the encoding it claims (a lone surrogate, a broken UTF-8 sequence).
std::optional<std::wstring> wide_text(std::string_view utf8);
std::optional<std::string> utf8_text(std::wstring_view wide);

}  // namespace garvok
