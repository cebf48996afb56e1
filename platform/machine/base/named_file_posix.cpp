/*
 * Passes the name's bytes to std::fopen unchanged, without checking their encoding.
 */
#include "platform/machine/base/named_file.h"

namespace garvok {

std::FILE* open_named_file(const std::string& name, const char* mode) {
    return std::fopen(name.c_str(), mode);
}

}  // namespace garvok
