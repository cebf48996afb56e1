/*
 * Finds the smallest rectangle that holds every differing pixel of two equally sized pictures,
 * skipping equal rows whole and scanning the others inwards from both ends.
 */
#include "platform/web/changed_area.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace garvok {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

bool same_pixel(const std::uint8_t* before, const std::uint8_t* after) {
    return std::memcmp(before, after, kBytesPerPixel) == 0;
}

}  // namespace

ChangedArea changed_area(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                         int width, int height) {
    const auto row_bytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    // Each edge starts past the opposite side, so the first differing row replaces all four.
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * row_bytes;
        if (std::memcmp(before.data() + row, after.data() + row, row_bytes) == 0) {
            continue;
        }
        top = std::min(top, y);
        bottom = y;
        int first = 0;
        // Needs no bounds check: the row is known to differ, so this scan and the one from the
        // right both stop at a differing pixel.
        while (same_pixel(before.data() + row + static_cast<std::size_t>(first) * kBytesPerPixel,
                          after.data() + row + static_cast<std::size_t>(first) * kBytesPerPixel)) {
            ++first;
        }
        int last = width - 1;
        while (same_pixel(before.data() + row + static_cast<std::size_t>(last) * kBytesPerPixel,
                          after.data() + row + static_cast<std::size_t>(last) * kBytesPerPixel)) {
            --last;
        }
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) {
        return {};
    }
    // The edges are inclusive, hence the + 1: differences in columns 3 to 5 give a width of 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace garvok
