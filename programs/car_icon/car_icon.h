#pragma once

#include <cstdint>
#include <vector>

namespace garvok {

// The program's icon: the car as the game builds it, in the colours it shows on the road.
// Pixels the car covers are opaque in their colours, and so are the holes the car encloses (the
// road shows through them), in the road's colour. Round the car runs a dark rim one emulated
// pixel wide: every pixel next to the car, sideways or corner to corner, is opaque in
// kIconRimColour, so that the white car's outline shows on a light background as on a dark one.
// Everything beyond the rim is transparent.
struct CarIconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row by row; 0 where transparent
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y * width + x)]; }
};

// The rim's colour, 0xRRGGBB: black.
inline constexpr std::uint32_t kIconRimColour = 0x000000;

// The car with its rim, cut to the rectangle the rim covers, one entry an emulated pixel.
CarIconPicture car_icon_picture();

// The car alone, without the rim, cut to the rectangle it covers.
CarIconPicture car_icon_picture_without_rim();

// The icon at one size (any from 1 up), the car with its rim centred and filling at least
// kIconLeastFillPercent of it: enlarged by the largest whole factor that fits, when that fills
// enough of the icon (48 px and from 96 px up), so the sprite's grid stays sharp; at other sizes
// the car alone averaged to fill the icon, with the rim drawn round it at the icon's own
// resolution, about one emulated pixel wide and never less than one icon pixel, so that it stays
// whole at 16, 22 or 24 px. Each emulated pixel is drawn square: a 5:6 aspect would blur it.
struct IconImage {
    int size = 0;                    // width and height in pixels
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, row by row, not premultiplied
};

IconImage render_car_icon(int size);

// How much of the icon's side the car with its rim covers at least, at every size.
inline constexpr int kIconLeastFillPercent = 85;

// The same car for an installed page's icon that the system may cut to any shape (a "maskable"
// icon): every pixel opaque, the road's colour around the car, and the car, by the largest whole
// factor, inside the circle of 80% of the icon's width that every such shape keeps.
IconImage render_maskable_car_icon(int size);

// The size the window shows; the icon theme's sizes are the build's (GARVOK_ICON_SIZES).
inline constexpr int kWindowIconSize = 64;

}  // namespace garvok
