#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace garvok {

// The emulated title screen and the check that a window shows it, shared by the window tests
// and the benchmarks.

// The title screen as the emulated display shows it: 320 x 200 pixels of 0xRRGGBB.
std::vector<std::uint32_t> emulated_title();

struct Rect {
    int x, y, width, height;
};

// The 4:3 picture centred in a window of this size.
Rect picture_in(int width, int height);

// Compares a window's picture (8-bit RGB, row by row) with the emulated screen enlarged into
// `picture`, the border around it in `border`. Away from the edges of the emulated pixels every
// window pixel must have its emulated pixel's colour exactly (nearest neighbour, nothing
// blurred); only a pixel whose centre lies within half a window pixel of an edge may be a blend
// of the pixels that meet there. Returns the number of pixels that fail, describing the first
// in `first_failure`.
int mismatches(const std::vector<std::uint8_t>& shot, int width, int height,
               const std::vector<std::uint32_t>& screen, const Rect& picture, std::uint32_t border,
               std::string& first_failure);

}  // namespace garvok
