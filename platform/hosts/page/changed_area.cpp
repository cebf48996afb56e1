/*
 * Narrows the area that may differ to the box around the pixels that do, row by row: a row is
 * first compared whole, and only one that differs is searched from both ends.
 */
#include "platform/hosts/page/changed_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace garvok {

ChangedArea changed_area(std::span<const std::uint32_t> before,
                         std::span<const std::uint32_t> after, int width, int height) {
    return changed_area(before, after, width, height, {0, 0, width - 1, height - 1});
}

ChangedArea changed_area(std::span<const std::uint32_t> before,
                         std::span<const std::uint32_t> after, int width, int height,
                         const ScreenArea& drawn) {
    const auto row_pixels = static_cast<std::size_t>(width);
    const int from = std::max(drawn.left, 0);
    const int to = std::min(drawn.right, width - 1);
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    // An area that is empty or wholly outside the picture runs no row, which leaves bottom at -1.
    for (int y = std::max(drawn.top, 0); from <= to && y <= std::min(drawn.bottom, height - 1);
         ++y) {
        const std::uint32_t* was = before.data() + static_cast<std::size_t>(y) * row_pixels;
        const std::uint32_t* is = after.data() + static_cast<std::size_t>(y) * row_pixels;
        if (std::memcmp(was + from, is + from,
                        static_cast<std::size_t>(to - from + 1) * sizeof(std::uint32_t)) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        int first = from;
        // Neither scan needs a bounds check, as the row compare has just found a difference
        // between from and to: with from 0, to 9 and differences at 3 and 6, first becomes 3 and
        // last 6.
        while (was[first] == is[first]) {
            ++first;
        }
        int last = to;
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
