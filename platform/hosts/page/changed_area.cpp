#include "platform/hosts/page/changed_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace garvok {

ChangedArea changed_area(std::span<const std::uint32_t> before,
                         std::span<const std::uint32_t> after, int width, int height) {
    const auto row_pixels = static_cast<std::size_t>(width);
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* was = before.data() + static_cast<std::size_t>(y) * row_pixels;
        const std::uint32_t* is = after.data() + static_cast<std::size_t>(y) * row_pixels;
        if (std::memcmp(was, is, row_pixels * sizeof(std::uint32_t)) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        while (was[first] == is[first]) {
            ++first;
        }
        int last = width - 1;
        while (was[last] == is[last]) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) {
        return {};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace garvok
