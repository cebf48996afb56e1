// The flood fill: the 4-connected region around a seed, found span by span over a bounded
// first-in first-out queue, then painted in one go.

#include "sprites/flood_fill.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/error.h"
#include "platform/machine/screen/pixel_arguments.h"
#include "sprites/span_fill.h"

namespace garvok {

namespace {

// Spans waiting at once. A full row of one-pixel gaps has 160 waiting; no screen we could
// draw needs more than a few hundred.
constexpr std::size_t kQueueCapacity = 4096;

// The first-in first-out queue of spans a fill still has to examine.
using SpanQueue = RingBuffer<PendingSpan, kQueueCapacity>;

struct RowRange {
    int top = Display::kHeight;
    int bottom = -1;
};

// Finds the region of a seed: every pixel reachable from it by steps left, right, up or down
// through pixels not of the border colour. It paints nothing, so a queue overflow leaves the
// screen as it was, and the region is the same whether or not the paint is the border colour.
//
// The region only ever grows by whole runs, each reaching from border to border (or to the
// screen's edge) along its row. So a pixel that is not of the border colour is either in the
// region together with its whole run or not at all, and finding a run needs only the border
// colour.
class RegionFinder {
public:
    RegionFinder(const Display& display, std::uint8_t border, SpanQueue& queue,
                 std::size_t queue_limit, RegionMask& region)
        : pixels_(display.pixel_plane()),
          border_(border),
          queue_(queue),
          queue_limit_(queue_limit),
          region_(region) {}

    RowRange find(int x, int y) {
        if (is_border(x, y)) {
            return rows_;
        }
        const int left = run_start(x, y);
        const int right = run_end(x, y);
        add_run(y, left, right);
        queue_row(y + 1, left, right, 1);
        queue_row(y - 1, left, right, -1);
        while (!queue_.empty()) {
            const PendingSpan span = queue_.front();
            queue_.pop_front();
            examine(span);
        }
        return rows_;
    }

private:
    const std::uint8_t* row(int y) const {
        return pixels_.data() + static_cast<std::ptrdiff_t>(y) * Display::kWidth;
    }

    bool is_border(int x, int y) const { return row(y)[x] == border_; }

    int run_start(int x, int y) const {
        const std::uint8_t* pixels = row(y);
        while (x > 0 && pixels[x - 1] != border_) {
            --x;
        }
        return x;
    }

    int run_end(int x, int y) const {
        const std::uint8_t* pixels = row(y);
        const void* found =
            std::memchr(pixels + x, border_, static_cast<std::size_t>(Display::kWidth - x));
        return found == nullptr
                   ? Display::kWidth - 1
                   : static_cast<int>(static_cast<const std::uint8_t*>(found) - pixels) - 1;
    }

    void add_run(int y, int left, int right) {
        region_.add_run(y, left, right);
        rows_.top = std::min(rows_.top, y);
        rows_.bottom = std::max(rows_.bottom, y);
    }

    // Pushing onto a full queue raises error 7.
    void queue_row(int y, int left, int right, int dy) {
        if (y < 0 || y >= Display::kHeight) {
            return;
        }
        const PendingSpan span{static_cast<std::int16_t>(y), static_cast<std::int16_t>(left),
                               static_cast<std::int16_t>(right), static_cast<std::int8_t>(dy)};
        if (queue_.size() >= queue_limit_ || !queue_.push(span)) {
            raise_out_of_memory();
        }
    }

    // Every run that overlaps the span and is not yet in the region joins it, and its row
    // beyond is queued. A run reaching more than one pixel past either end of the span is also
    // queued, for the part reaching past, on the row the span was found from: that is how the
    // fill turns round corners, whatever the region's shape.
    void examine(PendingSpan span) {
        const int y = span.y;
        int x = span.left;
        while (x <= span.right) {
            if (is_border(x, y)) {
                ++x;
                continue;
            }
            const int right = run_end(x, y);
            if (!region_.contains(x, y)) {
                const int left = run_start(x, y);
                add_run(y, left, right);
                queue_row(y + span.dy, left, right, span.dy);
                if (left < span.left - 1) {
                    queue_row(y - span.dy, left, span.left - 1, -span.dy);
                }
                if (right > span.right + 1) {
                    queue_row(y - span.dy, span.right + 1, right, -span.dy);
                }
            }
            x = right + 2;  // right + 1 is of the border colour
        }
    }

    std::span<const std::uint8_t, Display::kWidth * Display::kHeight> pixels_;
    std::uint8_t border_;
    SpanQueue& queue_;
    std::size_t queue_limit_;
    RegionMask& region_;
    RowRange rows_;
};

void paint_region(Display& display, const RegionMask& region, RowRange rows, std::uint8_t paint) {
    const auto pixels = display.pixel_plane();
    ScreenArea painted;
    for (int y = rows.top; y <= rows.bottom; ++y) {
        region.for_each_run(y, [&](int row, int left, int right) {
            const auto start = pixels.begin() + row * Display::kWidth;
            std::fill(start + left, start + right + 1, paint);
            painted.cover({left, row, right, row});
        });
    }
    display.drawn(painted);
}

}  // namespace

std::uint64_t RegionMask::bits_from(int first, int count) {
    const std::uint64_t low =
        count == kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return low << first;
}

bool RegionMask::contains(int x, int y) const {
    const std::uint64_t word =
        rows_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / kWordBits)];
    return (word >> (x % kWordBits)) & 1u;
}

void RegionMask::add_run(int y, int left, int right) {
    auto& words = rows_[static_cast<std::size_t>(y)];
    for (int x = left; x <= right;) {
        const int word = x / kWordBits;
        const int first = x % kWordBits;
        const int count = std::min(right - x + 1, kWordBits - first);
        words[static_cast<std::size_t>(word)] |= bits_from(first, count);
        x += count;
    }
}

void flood_fill_with_queue(Display& display, int x, int y, int paint, int border,
                           std::size_t queue_limit) {
    display.require_graphics_mode();
    require_coordinates({x, y});
    const std::uint8_t paint_colour = paint == -1 ? Display::kDefaultColour : pixel_colour(paint);
    const std::uint8_t border_colour = border == -1 ? paint_colour : pixel_colour(border);
    if (on_screen(x, y)) {
        SpanQueue queue;
        RegionMask region;
        const RowRange rows =
            RegionFinder(display, border_colour, queue, queue_limit, region).find(x, y);
        if (rows.top <= rows.bottom) {
            paint_region(display, region, rows, paint_colour);
            display.screen_changed();
        }
    }
    display.pen().place_at(x, y);
    display.pen().draw_colour = paint_colour;
}

void flood_fill(Display& display, int x, int y, int paint, int border) {
    flood_fill_with_queue(display, x, y, paint, border, kQueueCapacity);
}

}  // namespace garvok
