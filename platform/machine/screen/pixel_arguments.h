#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace garvok {

// The arguments of every pixel service, the display's and the sprite layer's alike, checked and
// clipped by one set of rules.

// A colour number passed to a pixel service: 0 to 3 as given, 4 to 255 count as 3. The game
// passes nothing else; anything outside 0 to 255 is refused with error 5.
inline std::uint8_t pixel_colour(int colour) {
    if (colour < 0 || colour > 255) {
        raise_illegal_function_call();
    }
    return static_cast<std::uint8_t>(colour > 3 ? 3 : colour);
}

// Coordinates are 16-bit signed values; anything wider is refused with error 5.
inline void require_coordinates(std::initializer_list<int> coordinates) {
    for (const int value : coordinates) {
        if (value < -32768 || value > 32767) {
            raise_illegal_function_call();
        }
    }
}

// Whether a pixel lies on the 320 x 200 screen; drawing beyond it is clipped, not refused.
inline bool on_screen(int x, int y) {
    return x >= 0 && x < Display::kWidth && y >= 0 && y < Display::kHeight;
}

// A coordinate clipped to the screen's columns or rows.
inline int clipped_x(int x) {
    return x < 0 ? 0 : (x > Display::kWidth - 1 ? Display::kWidth - 1 : x);
}
inline int clipped_y(int y) {
    return y < 0 ? 0 : (y > Display::kHeight - 1 ? Display::kHeight - 1 : y);
}

}  // namespace garvok
