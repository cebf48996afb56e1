#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/machine/screen/display.h"

namespace garvok {

// Part of one row still to be examined by a flood fill: columns left to right of row y, next to
// a painted run on row y - dy.
struct PendingSpan {
    std::int16_t y;
    std::int16_t left;
    std::int16_t right;
    std::int8_t dy;
};

// One bit for every pixel of the screen, five 64-bit words a row: the pixels of a fill's
// region.
class RegionMask {
public:
    bool contains(int x, int y) const;
    void add_run(int y, int left, int right);
    // Calls paint(y, left, right) for every run of the region on row y.
    template <typename Paint>
    void for_each_run(int y, Paint paint) const;

private:
    static constexpr int kWordBits = 64;
    static constexpr int kWordsPerRow = Display::kWidth / kWordBits;
    static std::uint64_t bits_from(int first, int count);  // count bits from bit first up

    std::array<std::array<std::uint64_t, kWordsPerRow>, Display::kHeight> rows_{};
};

// The flood fill of the game with at most queue_limit spans waiting at once, so that a test can
// make the queue small enough to overflow; more than the game's queue holds counts as all of it.
// Colours as for flood_fill.
void flood_fill_with_queue(Display& display, int x, int y, int paint, int border,
                           std::size_t queue_limit);

template <typename Paint>
void RegionMask::for_each_run(int y, Paint paint) const {
    const auto& words = rows_[static_cast<std::size_t>(y)];
    for (int w = 0; w < kWordsPerRow; ++w) {
        std::uint64_t bits = words[static_cast<std::size_t>(w)];
        while (bits != 0) {
            const int first = std::countr_zero(bits);
            const int count = std::countr_one(bits >> first);
            paint(y, w * kWordBits + first, w * kWordBits + first + count - 1);
            bits &= ~bits_from(first, count);
        }
    }
}

}  // namespace garvok
