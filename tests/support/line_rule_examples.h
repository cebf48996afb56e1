#pragma once

// The worked examples of the graphics screen's line rule, shared by the tests that draw
// segments directly and the tests that draw them through pen paths.

#include <set>
#include <utility>
#include <vector>

#include "platform/machine/screen/display.h"

namespace garvok::test {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the graphics screen that is not background.
inline Pixels lit_pixels(const Display& display) {
    Pixels lit;
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            if (display.pixel(x, y) != 0) {
                lit.insert({x, y});
            }
        }
    }
    return lit;
}

struct DisplacementCase {
    int dx;
    int dy;
    std::vector<std::pair<int, int>> pixels;  // relative to the pen, from the pen outward
};

// A segment from the pen by each displacement sets exactly these pixels.
inline const std::vector<DisplacementCase> kDisplacements = {
    {2, 6, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {2, 6}}},
    {4, -8, {{0, 0}, {1, -1}, {1, -2}, {2, -3}, {2, -4}, {3, -5}, {3, -6}, {4, -7}, {4, -8}}},
    {2, -2, {{0, 0}, {1, -1}, {2, -2}}},
    {4, -2, {{0, 0}, {1, -1}, {2, -1}, {3, -2}, {4, -2}}},
    {-2, 4, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}}},
    {-4, 6, {{0, 0}, {0, 1}, {-1, 2}, {-2, 3}, {-2, 4}, {-3, 5}, {-4, 6}}},
    {2, -6, {{0, 0}, {1, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}, {2, -6}}},
    {-2, -4, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}}},
    {-4,
     -8,
     {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}, {-3, -6}, {-3, -7}, {-4, -8}}},
    {8, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
    {-8, 1, {{0, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0}, {-7, 1}, {-8, 1}}},
};

}  // namespace garvok::test
