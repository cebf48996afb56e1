#pragma once

#include <cstdint>
#include <vector>

namespace garvok {

// A picture of 8-bit RGB samples, the rows top first, without padding.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The picture enlarged by whole factors: each pixel becomes a block of width_factor x
// height_factor pixels of its colour. 5 x 6 shows the 320 x 200 screen at 4:3, as the window does.
RgbPicture enlarge(const RgbPicture& picture, int width_factor, int height_factor);

}  // namespace garvok
