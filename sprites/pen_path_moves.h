#pragma once

#include <cstdint>

#include "platform/machine/screen/display.h"

namespace garvok {

// A relative move of the pen path by a displacement in units: scaled, rotated, drawn unless a
// "B" is pending, and taken unless an "N" is pending; both pending flags are cleared.
void move_pen_by(Display& display, std::int16_t dx, std::int16_t dy);
// An absolute move to a point: never scaled or rotated; otherwise as move_pen_by.
void move_pen_to(Display& display, std::int16_t x, std::int16_t y);
// Sets the rotation of later relative moves to an angle of 0 to 360 degrees.
void rotate_pen(PenState& pen, int degrees);

}  // namespace garvok
