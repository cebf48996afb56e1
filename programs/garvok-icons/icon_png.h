#pragma once

#include <string>
#include <system_error>

#include "programs/car_icon/car_icon.h"

namespace garvok {

// Writes the icon as an RGBA PNG file at `path`: with libpng where the build has it, else (the
// browser build's tool, run by node) with node's own deflate. Returns the system's reason when
// the file cannot be written, or nothing.
std::error_code write_icon_png(const IconImage& icon, const std::string& path);

}  // namespace garvok
