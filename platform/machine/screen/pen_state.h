#pragma once

#include <cstdint>

namespace garvok {

// The display's single pen, shared by every drawing service: the current point, the sub-pixel
// remainders of rotated moves, the pen-path scale and rotation, the drawing colour and the two
// flags a pen path sets for its next move. A graphics-mode clear puts it back to these values.
struct PenState {
    // Setting graphics mode puts the pen at the centre of the 320 x 200 screen, as the machine's
    // graphics start does, so a first relative move starts from there.
    static constexpr std::int16_t kCentreX = 320 / 2;
    static constexpr std::int16_t kCentreY = 200 / 2;
    // Remainders count 1/256 pixel; a point the pen is placed at sits in its pixel's middle.
    static constexpr std::uint8_t kHalfPixel = 128;

    std::int16_t pen_x = kCentreX;
    std::int16_t pen_y = kCentreY;
    std::uint8_t frac_x = kHalfPixel;  // after a clear or an absolute move
    std::uint8_t frac_y = kHalfPixel;
    std::uint8_t scale = 0;  // 0: unscaled; otherwise moves are multiplied by scale / 4
    bool rotated = false;
    float rot_c = 0.0f;   // cos a
    float rot_xy = 0.0f;  // sin a / pixel aspect
    float rot_yx = 0.0f;  // -sin a * pixel aspect
    std::uint8_t draw_colour = 3;
    bool pending_blank = false;  // the next move draws nothing
    bool pending_keep = false;   // the next move leaves the pen where it was

    // Leaves the pen at a point the way every drawing service but the pen path does: at the
    // point, with both remainders one half.
    void place_at(int x, int y) {
        pen_x = static_cast<std::int16_t>(x);
        pen_y = static_cast<std::int16_t>(y);
        frac_x = kHalfPixel;
        frac_y = kHalfPixel;
    }
};

}  // namespace garvok
