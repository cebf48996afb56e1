#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/screen/display.h"

namespace garvok {

// The 16 PC colours as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The border's colour as 0xRRGGBB; the display only ever holds a PC colour there.
inline std::uint32_t border_rgb(const Display& display) {
    return kPcColours[static_cast<std::size_t>(display.border_colour())];
}

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The picture's size without the border: 320 x 200 in graphics mode and in 40-column text
// (8 x 8 pixels a cell), 640 x 200 in 80-column text.
ScreenSize screen_image_size(const Display& display);

// Renders what the screen shows as 0xRRGGBB pixels, row by row, screen_image_size wide.
// `rgb` holds at least width x height pixels (640 x 200 always suffices).
void render_screen(const Display& display, std::span<std::uint32_t> rgb);

inline constexpr std::size_t kMaxScreenPixels = 640 * 200;

}  // namespace garvok
