#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// One window pixel's share of the emulated picture along one axis: emulated pixel `first`,
// blended with the next one by weight / 256 (0: `first` alone, exactly).
struct Tap {
    int first = 0;
    int weight = 0;
    constexpr bool operator==(const Tap&) const = default;
};

// The taps of `output` window pixels that show `source` emulated pixels enlarged `scale` times
// by nearest neighbour and then shrunk to `output` by linear filtering (sampled at pixel
// centres, the edges clamped), as a graphics card's filtered copy does.
std::vector<Tap> sharp_taps(int source, int scale, int output);

// Draws the emulated picture (0xRRGGBB, one word a pixel) into the window's pixels by the rule
// of Letterbox, a part at a time: the parts that show what changed.
class SharpScaler {
public:
    // Prepares for a source_width x source_height picture landing as `box` says; the tables
    // are made here, never while drawing.
    void fit(int source_width, int source_height, const Letterbox& box);

    // The window pixels, relative to the picture's corner, that show anything of the emulated
    // pixels in `source_part`.
    PixelRect covering(const PixelRect& source_part) const;

    // Draws the window pixels `part` (relative to the picture's corner) from `source`, into
    // `picture`: the window pixel at the picture's corner, rows `pitch` words apart.
    void draw(std::span<const std::uint32_t> source, const PixelRect& part, std::uint32_t* picture,
              int pitch) const;

private:
    int source_width_ = 0;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // The window pixels [begin, end) each emulated column and row reaches.
    std::vector<int> column_begin_;
    std::vector<int> column_end_;
    std::vector<int> row_begin_;
    std::vector<int> row_end_;
};

}  // namespace garvok
