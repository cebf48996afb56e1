#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_image.h"

namespace garvok {

// What the screen shows, as the PNG writers take it: screen_image_size, and the rows top
// first, 3 bytes a pixel (red, green, blue).
struct ScreenRows {
    ScreenSize size;
    std::vector<std::uint8_t> rgb;
};

ScreenRows screen_rgb_rows(const Display& display);

}  // namespace garvok
