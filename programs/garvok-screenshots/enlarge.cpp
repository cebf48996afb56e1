/*
 * Scales an RGB picture by whole factors in one forward pass: each source row is widened once,
 * then that finished row is copied downwards.
 */
#include "programs/garvok-screenshots/enlarge.h"

#include <algorithm>
#include <cstddef>

namespace garvok {

RgbPicture enlarge(const RgbPicture& picture, int width_factor, int height_factor) {
    RgbPicture large;
    large.width = picture.width * width_factor;
    large.height = picture.height * height_factor;
    const auto row_bytes = static_cast<std::size_t>(large.width) * 3;
    // A 2 x 1 picture at 3 x 2 gives row_bytes 18 and 36 bytes in all; sizing the vector once here
    // keeps out and row_start valid.
    large.rgb.resize(row_bytes * static_cast<std::size_t>(large.height));
    auto out = large.rgb.begin();
    for (int y = 0; y < picture.height; ++y) {
        const auto row_start = out;
        const auto in = picture.rgb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) {
            for (int copy = 0; copy < width_factor; ++copy) {
                out = std::copy_n(in + x * 3, 3, out);
            }
        }
        // The enlarged row stands height_factor times.
        for (int copy = 1; copy < height_factor; ++copy) {
            out = std::copy_n(row_start, row_bytes, out);
        }
    }
    return large;
}

}  // namespace garvok
