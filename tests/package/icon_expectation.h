#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace garvok::test {

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

// A square or oblong picture, row by row.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The car as the match shows it: the game's own match set-up builds the sprite and sets the
// colours, the screen renderer colours it; cut to the pixels the car covers, its enclosed holes
// opaque in the road's colour, the road around it transparent.
RgbaPicture car_as_the_match_shows();

// The car with the icon's rim: one pixel larger on every side, each transparent pixel next to
// a pixel of the car (sideways or corner to corner) opaque black.
RgbaPicture with_dark_rim(const RgbaPicture& car);

// The icon the car gives at `size`: enlarged by the largest whole factor that fits, or reduced
// by averaging over each icon pixel's area, centred; each emulated pixel square. Computed on a
// grid of whole units, in which both pixels are whole numbers of units.
RgbaPicture expected_icon(const RgbaPicture& car, int size);

// How much of the icon's side the car with its rim covers at least, at every size.
inline constexpr int kLeastFillPercent = 85;

// Whether the car with its rim (`car`), enlarged by the largest whole factor that fits in
// `size`, fills kLeastFillPercent of it: then the icon is expected_icon, pixel for pixel.
bool whole_factor_fills(const RgbaPicture& car, int size);

// What keeps an icon from reading as the car on a desktop's white, grey or black panel, one line
// each; none when it reads. Its pixels are the icon's where at least half opaque, the panel's
// elsewhere. The rim is whole: each of the icon's pixels that meets the panel (or the picture's
// edge), sideways or corner to corner, is dark (below mid-grey), so the white car never meets a
// white panel; the icon, centred, covers kLeastFillPercent of the picture's width or height; and
// on each panel a tenth of the picture at least stands out from it (a quarter of the panel's
// range apart).
std::vector<std::string> icon_reading_faults(const RgbaPicture& icon);

// A PNG read as 8-bit RGBA; empty when it cannot be read.
RgbaPicture read_png(const std::string& path);

}  // namespace garvok::test
