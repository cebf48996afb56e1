// The moves of the pen path: scale, rotation with its 1/256-pixel remainders, drawing the
// segment and moving the pen.

#include "sprites/pen_path_moves.h"

#include <cmath>

#include "platform/machine/base/rounding.h"

namespace garvok {

namespace {

// Pixels of the 320 x 200 mode are this much taller than wide: 213/256.
constexpr long double kPixelAspect = 213.0L / 256.0L;
// The machine converts degrees with this single-precision constant for pi / 180.
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr int kFractionsPerPixel = 256;

// Positions are signed 16-bit values and wrap.
std::int16_t wrapped(int value) {
    return static_cast<std::int16_t>(value);
}

// A unit count times scale / 4, the product wrapping to 16 bits and the quotient truncated
// toward zero; scale 0 leaves the count as it is.
int scaled(std::int16_t units, std::uint8_t scale) {
    if (scale == 0) {
        return units;
    }
    return wrapped(units * scale) / 4;
}

// One coordinate of a rotated displacement: the exact value rounded to the nearest 1/256
// pixel (ties to even). Its whole part, rounded down, moves the pen; its 1/256 part adds to the
// pen's remainder, and a sum reaching a whole pixel carries into the move.
struct RotatedCoordinate {
    int pixels;
    std::uint8_t fraction;
};

RotatedCoordinate rotated_coordinate(long double exact, std::uint8_t fraction) {
    const auto in_fractions = static_cast<long long>(round_half_even(exact * kFractionsPerPixel));
    const long long part =
        (in_fractions % kFractionsPerPixel + kFractionsPerPixel) % kFractionsPerPixel;
    const auto whole = static_cast<int>((in_fractions - part) / kFractionsPerPixel);
    const int sum = fraction + static_cast<int>(part);
    if (sum >= kFractionsPerPixel) {
        return {whole + 1, static_cast<std::uint8_t>(sum - kFractionsPerPixel)};
    }
    return {whole, static_cast<std::uint8_t>(sum)};
}

void draw_and_move(Display& display, int x, int y, std::uint8_t frac_x, std::uint8_t frac_y) {
    PenState& pen = display.pen();
    const std::int16_t target_x = wrapped(x);
    const std::int16_t target_y = wrapped(y);
    if (!pen.pending_blank) {
        display.draw_segment(pen.pen_x, pen.pen_y, target_x, target_y, pen.draw_colour);
    }
    if (!pen.pending_keep) {
        pen.pen_x = target_x;
        pen.pen_y = target_y;
        pen.frac_x = frac_x;
        pen.frac_y = frac_y;
    }
    pen.pending_blank = false;
    pen.pending_keep = false;
}

}  // namespace

void move_pen_by(Display& display, std::int16_t dx, std::int16_t dy) {
    const PenState& pen = display.pen();
    int move_x = scaled(dx, pen.scale);
    int move_y = scaled(dy, pen.scale);
    std::uint8_t frac_x = pen.frac_x;
    std::uint8_t frac_y = pen.frac_y;
    if (pen.rotated) {
        // Worked out with a 64-bit mantissa, as the machine does within one expression.
        const auto c = static_cast<long double>(pen.rot_c);
        const auto xy = static_cast<long double>(pen.rot_xy);
        const auto yx = static_cast<long double>(pen.rot_yx);
        const RotatedCoordinate x = rotated_coordinate(move_x * c + move_y * xy, pen.frac_x);
        const RotatedCoordinate y = rotated_coordinate(move_y * c + move_x * yx, pen.frac_y);
        move_x = x.pixels;
        move_y = y.pixels;
        frac_x = x.fraction;
        frac_y = y.fraction;
    }
    draw_and_move(display, pen.pen_x + move_x, pen.pen_y + move_y, frac_x, frac_y);
}

void move_pen_to(Display& display, std::int16_t x, std::int16_t y) {
    draw_and_move(display, x, y, 128, 128);
}

void rotate_pen(PenState& pen, int degrees) {
    const long double radians =
        static_cast<long double>(degrees) * static_cast<long double>(kRadiansPerDegree);
    const long double sine = std::sin(radians);
    pen.rotated = true;
    pen.rot_c = static_cast<float>(std::cos(radians));
    pen.rot_xy = static_cast<float>(sine / kPixelAspect);
    pen.rot_yx = static_cast<float>(-sine * kPixelAspect);
}

}  // namespace garvok
