// The one rule by which every straight line of the graphics screen is drawn: the pen path's
// segments, draw_line and the edges of draw_box. The sprite outlines depend on it pixel for pixel.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/machine/screen/display.h"

namespace garvok {

namespace {

struct Point {
    std::int64_t x;
    std::int64_t y;
};

enum Beyond : unsigned { kInside = 0, kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

unsigned beyond(Point p) {
    unsigned edges = kInside;
    if (p.x < 0) {
        edges |= kLeft;
    } else if (p.x > Display::kWidth - 1) {
        edges |= kRight;
    }
    if (p.y < 0) {
        edges |= kTop;
    } else if (p.y > Display::kHeight - 1) {
        edges |= kBottom;
    }
    return edges;
}

// numerator / denominator rounded to the nearest integer, halves away from zero.
std::int64_t divide_rounding_away(std::int64_t numerator, std::int64_t denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const std::int64_t twice = 2 * std::llabs(numerator) + denominator;
    const std::int64_t magnitude = twice / (2 * denominator);
    return numerator < 0 ? -magnitude : magnitude;
}

// Moves the outside end onto the first edge it lies beyond, tested left, right, top, bottom.
Point move_onto_edge(Point outside, Point other, unsigned edges) {
    if (edges & (kLeft | kRight)) {
        const std::int64_t edge_x = (edges & kLeft) ? 0 : Display::kWidth - 1;
        return {edge_x,
                outside.y + divide_rounding_away((other.y - outside.y) * (edge_x - outside.x),
                                                 other.x - outside.x)};
    }
    const std::int64_t edge_y = (edges & kTop) ? 0 : Display::kHeight - 1;
    return {outside.x + divide_rounding_away((other.x - outside.x) * (edge_y - outside.y),
                                             other.y - outside.y),
            edge_y};
}

// Clips the segment to the screen; false when nothing of it is left to draw.
bool clip(Point& pen_end, Point& target_end) {
    // Each pass puts one end on an edge; a handful of passes always settles it, the bound only
    // guards against rounding that would bounce an end between two corners.
    for (int pass = 0; pass < 16; ++pass) {
        const unsigned pen_edges = beyond(pen_end);
        const unsigned target_edges = beyond(target_end);
        if ((pen_edges | target_edges) == kInside) {
            return true;
        }
        if ((pen_edges & target_edges) != 0) {
            return false;  // both ends beyond one and the same edge
        }
        if (target_edges != kInside) {
            target_end = move_onto_edge(target_end, pen_end, target_edges);
        } else {
            pen_end = move_onto_edge(pen_end, target_end, pen_edges);
        }
    }
    return false;
}

}  // namespace

// Stepped from the end with the smaller x, so a segment sets the same pixels whichever end the
// pen starts from. The minor offset of pixel k is k * minor / major rounded up from a fraction of
// 1/4: m(k) = floor((4 k minor + 3 major) / (4 major)).
void Display::draw_segment(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    Point p{x1, y1};
    Point t{x2, y2};
    if (!clip(p, t)) {
        return;
    }
    const Point a = p.x <= t.x ? p : t;
    const Point b = p.x <= t.x ? t : p;
    const std::int64_t dx = b.x - a.x;
    const std::int64_t dy = b.y - a.y;
    const std::int64_t step_y = dy < 0 ? -1 : 1;
    const std::int64_t abs_dy = std::llabs(dy);
    const bool x_major = dx > abs_dy;
    const std::int64_t major = x_major ? dx : abs_dy;
    const std::int64_t minor = x_major ? abs_dy : dx;
    for (std::int64_t k = 0; k <= major; ++k) {
        const std::int64_t m = major == 0 ? 0 : (4 * k * minor + 3 * major) / (4 * major);
        const std::int64_t x = a.x + (x_major ? k : m);
        const std::int64_t y = a.y + step_y * (x_major ? m : k);
        pixels_[index(static_cast<int>(x), static_cast<int>(y))] = colour;
    }
    const auto top = static_cast<int>(std::min(a.y, b.y));
    const auto bottom = static_cast<int>(std::max(a.y, b.y));
    drawn({static_cast<int>(a.x), top, static_cast<int>(b.x), bottom});
}

}  // namespace garvok
