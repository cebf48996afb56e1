#pragma once

namespace garvok {

// A rectangle of the window's drawable area, in physical pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

// Where and how the emulated picture lands in the window. The picture is first enlarged by whole
// factors (nearest neighbour, so every emulated pixel stays a sharp block) to at least the size
// of `picture`, then shrunk to exactly that size with linear filtering, which softens at most one
// pixel row or column at each emulated pixel edge when the window forces a fraction.
struct Letterbox {
    PixelRect picture;  // the 4:3 picture, centred; the rest of the window shows the border
    int scale_x = 1;    // whole enlargement factors of the emulated picture
    int scale_y = 1;
    constexpr bool operator==(const Letterbox&) const = default;
};

// Fits a picture of source_width x source_height emulated pixels (320 x 200 or 640 x 200, shown
// at 4:3 either way) into a drawable area of the given size. The enlarged picture is kept within
// max_texture pixels a side where the window would ask for more.
Letterbox fit_picture(int drawable_width, int drawable_height, int source_width, int source_height,
                      int max_texture = 16384);

}  // namespace garvok
