#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/display.h"

namespace garvok {

// Part of one row still to be examined by a flood fill: columns left to right of row y, next to
// a painted run on row y - dy.
struct PendingSpan {
    std::int16_t y;
    std::int16_t left;
    std::int16_t right;
    std::int8_t dy;
};

// The first-in first-out queue of spans a fill still has to examine, in fixed storage provided
// by its owner. Pushing onto a full queue (or one without storage) raises error 7.
class SpanQueue {
  public:
    explicit SpanQueue(std::span<PendingSpan> storage) : storage_(storage) {}

    bool empty() const { return count_ == 0; }
    void push(PendingSpan span);
    PendingSpan pop();

  private:
    std::span<PendingSpan> storage_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// One bit for every pixel of the screen: the pixels of a fill's region.
class RegionMask {
  public:
    bool contains(int x, int y) const {
        const std::size_t at = bit(x, y);
        return (words_[at / 64] >> (at % 64)) & 1u;
    }
    void add(int x, int y) {
        const std::size_t at = bit(x, y);
        words_[at / 64] |= std::uint64_t{1} << (at % 64);
    }

  private:
    static std::size_t bit(int x, int y) {
        return static_cast<std::size_t>(y) * Display::kWidth + static_cast<std::size_t>(x);
    }
    std::array<std::uint64_t, Display::kWidth * Display::kHeight / 64> words_{};
};

// The flood fill of the game with the span queue in the given storage, so that a test can make
// the queue small enough to overflow. Colours as for flood_fill.
void flood_fill_with_queue(Display& display, int x, int y, int paint, int border,
                           std::span<PendingSpan> queue_storage);

}  // namespace garvok
