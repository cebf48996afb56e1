#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "programs/car_icon/car_icon.h"

namespace garvok {

// Writes the icons, one picture a size (1 to 256 px), as one Windows icon file (.ico) at
// `path`: 32-bit pictures with their alpha and the mask older Windows draws by, in the order
// given. Returns the system's reason when the file cannot be written, or nothing.
std::error_code write_icon_ico(const std::vector<IconImage>& icons, const std::string& path);

}  // namespace garvok
