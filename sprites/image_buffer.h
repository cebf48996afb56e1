#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/screen/display.h"

namespace garvok {

// An image buffer: 16-bit elements, element 0 the width in bits (2 per pixel), element 1 the
// height, then byte rows of four pixels a byte, leftmost in the top bits, byte 2k being the low
// half of element k. The game writes one buffer by hand, so this layout is a binding format.
// The span's size is the buffer's capacity.
using ImageBuffer = std::span<std::uint16_t>;
using ConstImageBuffer = std::span<const std::uint16_t>;

// How put_image combines an image pixel p with the screen pixel s it lands on.
enum class PutAction : std::uint8_t {
    Or = 0,      // s | p
    And = 1,     // s & p
    Invert = 2,  // 3 - p
    Copy = 3,    // p
    Xor = 4,     // s ^ p
};

// Copies the rectangle with corners (x1, y1) and (x2, y2), both included, in either order.
void capture_image(Display& display, int x1, int y1, int x2, int y2, ImageBuffer image);
// Combines the image with the screen so that its top-left pixel lands on (x, y).
void put_image(Display& display, int x, int y, ConstImageBuffer image, PutAction action);
void set_pixel(Display& display, int x, int y, int colour = Display::kDefaultColour);
void reset_pixel(Display& display, int x, int y);

}  // namespace garvok
