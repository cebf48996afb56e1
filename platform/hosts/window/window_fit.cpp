/*
 * Works out the window's scale and then its place in whole pixels, counting the frame as part of
 * the room taken.
 */
#include "platform/hosts/window/window_fit.h"

#include <algorithm>

namespace garvok {

namespace {

// Where a length centred in a span of `room` from `start` begins, never before `start`.
int centred_start(int start, int room, int length) {
    return start + std::max(0, (room - length) / 2);
}

}  // namespace

int fitting_scale(int largest, const PixelRect& area, const WindowFrame& frame) {
    const int room_across = area.width - frame.left - frame.right;
    const int room_down = area.height - frame.top - frame.bottom;
    // Division rounds down: 1912 x 972 of room gives min(5, 4), so 4.
    const int fits = std::min(room_across / kWindowUnitWidth, room_down / kWindowUnitHeight);
    // The inner max keeps clamp's bounds in order when `largest` is below 1.
    return std::clamp(fits, 1, std::max(largest, 1));
}

PixelRect centred_window(int width, int height, const PixelRect& area, const WindowFrame& frame) {
    const int outer_width = frame.left + width + frame.right;
    const int outer_height = frame.top + height + frame.bottom;
    return {centred_start(area.x, area.width, outer_width) + frame.left,
            centred_start(area.y, area.height, outer_height) + frame.top, width, height};
}

}  // namespace garvok
