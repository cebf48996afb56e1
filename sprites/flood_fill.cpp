// The flood fill: the 4-connected region around a seed, found span by span over a bounded
// first-in first-out queue, then painted in one go.

#include "sprites/flood_fill.h"

#include <algorithm>

#include "platform/error.h"
#include "sprites/pixel_arguments.h"
#include "sprites/span_fill.h"

namespace garvok {

namespace {

// Spans waiting at once; a region has to be a maze of many hundred branches to need more.
constexpr std::size_t kQueueCapacity = 4096;

struct RowRange {
    int top = Display::kHeight;
    int bottom = -1;
};

// Finds the region of a seed: every pixel reachable from it by steps left, right, up or down
// through pixels not of the border colour. It paints nothing, so a queue overflow leaves the
// screen as it was; the mask, not the paint, tells which pixels are done, so the result is the
// same whether or not the paint is the border colour.
class RegionFinder {
  public:
    RegionFinder(const Display& display, std::uint8_t border, SpanQueue& queue, RegionMask& region)
        : display_(display), border_(border), queue_(queue), region_(region) {}

    RowRange find(int x, int y) {
        if (!fillable(x, y)) {
            return rows_;
        }
        const int left = run_start(x, y);
        const int right = run_end(x, y);
        add_run(y, left, right);
        queue_row(y + 1, left, right, 1);
        queue_row(y - 1, left, right, -1);
        while (!queue_.empty()) {
            examine(queue_.pop());
        }
        return rows_;
    }

  private:
    bool fillable(int x, int y) const {
        return display_.pixel(x, y) != border_ && !region_.contains(x, y);
    }

    int run_start(int x, int y) const {
        while (x > 0 && fillable(x - 1, y)) {
            --x;
        }
        return x;
    }

    int run_end(int x, int y) const {
        while (x < Display::kWidth - 1 && fillable(x + 1, y)) {
            ++x;
        }
        return x;
    }

    void add_run(int y, int left, int right) {
        for (int x = left; x <= right; ++x) {
            region_.add(x, y);
        }
        rows_.top = std::min(rows_.top, y);
        rows_.bottom = std::max(rows_.bottom, y);
    }

    void queue_row(int y, int left, int right, int dy) {
        if (y >= 0 && y < Display::kHeight) {
            queue_.push({static_cast<std::int16_t>(y), static_cast<std::int16_t>(left),
                         static_cast<std::int16_t>(right), static_cast<std::int8_t>(dy)});
        }
    }

    // Every run of fillable pixels that overlaps the span becomes part of the region and its
    // row beyond is queued. A run reaching more than one pixel past either end of the span is
    // also queued, for the part reaching past, on the row the span was found from: that is
    // how the fill turns round corners, whatever the region's shape.
    void examine(PendingSpan span) {
        const int y = span.y;
        int x = span.left;
        while (x <= span.right) {
            if (!fillable(x, y)) {
                ++x;
                continue;
            }
            const int left = run_start(x, y);
            const int right = run_end(x, y);
            add_run(y, left, right);
            queue_row(y + span.dy, left, right, span.dy);
            if (left < span.left - 1) {
                queue_row(y - span.dy, left, span.left - 1, -span.dy);
            }
            if (right > span.right + 1) {
                queue_row(y - span.dy, span.right + 1, right, -span.dy);
            }
            x = right + 2;  // right + 1 is not fillable
        }
    }

    const Display& display_;
    std::uint8_t border_;
    SpanQueue& queue_;
    RegionMask& region_;
    RowRange rows_;
};

void paint_region(Display& display, const RegionMask& region, RowRange rows, std::uint8_t paint) {
    for (int y = rows.top; y <= rows.bottom; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            if (region.contains(x, y)) {
                display.write_pixel(x, y, paint);
            }
        }
    }
}

}  // namespace

void SpanQueue::push(PendingSpan span) {
    if (count_ == storage_.size()) {
        raise_out_of_memory();
    }
    storage_[(first_ + count_) % storage_.size()] = span;
    ++count_;
}

PendingSpan SpanQueue::pop() {
    const PendingSpan span = storage_[first_];
    first_ = (first_ + 1) % storage_.size();
    --count_;
    return span;
}

void flood_fill_with_queue(Display& display, int x, int y, int paint, int border,
                           std::span<PendingSpan> queue_storage) {
    display.require_graphics_mode();
    require_coordinates({x, y});
    const std::uint8_t paint_colour = paint == -1 ? Display::kDefaultColour : pixel_colour(paint);
    const std::uint8_t border_colour = border == -1 ? paint_colour : pixel_colour(border);
    if (on_screen(x, y)) {
        SpanQueue queue(queue_storage);
        RegionMask region;
        const RowRange rows = RegionFinder(display, border_colour, queue, region).find(x, y);
        if (rows.top <= rows.bottom) {
            paint_region(display, region, rows, paint_colour);
            display.screen_changed();
        }
    }
    display.pen().place_at(x, y);
    display.pen().draw_colour = paint_colour;
}

void flood_fill(Display& display, int x, int y, int paint, int border) {
    std::array<PendingSpan, kQueueCapacity> queue_storage;
    flood_fill_with_queue(display, x, y, paint, border, queue_storage);
}

}  // namespace garvok
