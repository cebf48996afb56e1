#pragma once

#include <cstdio>
#include <string>

namespace garvok {

// Opens the file of a name as the programs hold names, in UTF-8, with std::fopen's `mode`.
// Where the system's own names are UTF-16 (Windows), the name is turned into UTF-16 first, so
// that a folder named in any script opens; elsewhere the name is the system's as it is. Fails
// as std::fopen does, with errno set (EILSEQ for a name that is not UTF-8 on Windows).
std::FILE* open_named_file(const std::string& name, const char* mode);

}  // namespace garvok
