/*
 * Widens the mode as well as the name, since _wfopen takes both wide, and opens only when both
 * convert.
 */
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine/base/named_file.h"
#include "platform/machine/base/wide_text.h"

namespace garvok {

std::FILE* open_named_file(const std::string& name, const char* mode) {
    const std::optional<std::wstring> wide_name = wide_text(name);
    const std::optional<std::wstring> wide_mode = wide_text(mode);
    if (!wide_name || !wide_mode) {
        // No open has been tried, so errno is set by hand.
        errno = EILSEQ;
        return nullptr;
    }
    return _wfopen(wide_name->c_str(), wide_mode->c_str());
}

}  // namespace garvok
