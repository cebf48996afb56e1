/*
 * Works out what the car's icon should look like and judges icons that were drawn by other code.
 * The expected picture is made in steps: the car is taken from the game's rendered screen, the
 * road around it is made transparent, a black rim is added, and the result is scaled to an icon's
 * size. A separate check takes any icon and returns its faults as text, without needing the
 * expected picture. All pictures are stored row by row, and the steps pass them on by value or
 * const reference, so no state is shared between calls.
 */
#include "tests/package/icon_expectation.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/machine/screen/screen_image.h"
#include "sprites/image_buffer.h"
#include "tests/support/game_rig.h"

namespace garvok::test {

namespace {

// Takes a colour packed as 0xRRGGBB; each cast keeps the low eight bits, so 0xFF8000 gives 255,
// 128, 0. The result is fully opaque.
Rgba rgba_of(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
}

// Which pixels of the picture the road reaches from its edge, one step at a time through road
// pixels, left, right, up or down.
std::vector<bool> reached_from_edge(const std::vector<std::uint32_t>& rgb, int width, int height,
                                    std::uint32_t road) {
    std::vector<bool> reached(rgb.size(), false);
    bool grew = true;
    // The road pixels on the four sides are the starting points. Corners are visited twice, with
    // the same result.
    for (int x = 0; x < width; ++x) {
        for (int y : {0, height - 1}) {
            const auto i = static_cast<std::size_t>(y * width + x);
            reached[i] = rgb[i] == road;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x : {0, width - 1}) {
            const auto i = static_cast<std::size_t>(y * width + x);
            reached[i] = rgb[i] == road;
        }
    }
    // Sweeps until nothing more is reached: slow, plain and surely right.
    while (grew) {
        // A pixel marked in this sweep already counts for those after it, so the road spreads
        // right and down within one sweep but left and up only a step at a time. Each further
        // sweep needs a newly marked pixel, so the loop must end.
        grew = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto i = static_cast<std::size_t>(y * width + x);
                if (reached[i] || rgb[i] != road) {
                    continue;
                }
                // The tests on x and y come before each lookup: without them the pixel left of
                // column 0 would be the last one of the row above, and the first and last rows
                // would read outside the picture.
                const bool next_to_reached =
                    (x > 0 && reached[i - 1]) || (x + 1 < width && reached[i + 1]) ||
                    (y > 0 && reached[i - static_cast<std::size_t>(width)]) ||
                    (y + 1 < height && reached[i + static_cast<std::size_t>(width)]);
                if (next_to_reached) {
                    reached[i] = true;
                    grew = true;
                }
            }
        }
    }
    return reached;
}

}  // namespace

RgbaPicture car_as_the_match_shows() {
    GameRig rig;
    // The match has to be started first, since its set-up builds the sprite and sets the colours
    // that are read below.
    rig.start_match_and_run();
    Display& display = rig.game.display;
    const auto& car = rig.game.images.car_image;
    // The sprite's first value counts two for each pixel of width, its second the rows.
    const int width = car[0] / 2;
    const int height = car[1];
    // With the screen cleared and the car copied to its top left corner, screen and sprite
    // coordinates are the same and everything else is road.
    display.clear_screen();
    put_image(display, 0, 0, car, PutAction::Copy);
    std::vector<std::uint32_t> screen(kMaxScreenPixels);
    render_screen(display, screen);

    // The picture with a one-pixel margin of road all round, so the road surely reaches its edge.
    const std::uint32_t road = screen[static_cast<std::size_t>(Display::kWidth - 1)];
    const int framed_width = width + 2;
    const int framed_height = height + 2;
    std::vector<std::uint32_t> framed(static_cast<std::size_t>(framed_width * framed_height), road);
    // The bounds start inside out, so the first pixel that is not road sets all four.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = screen[static_cast<std::size_t>(y * Display::kWidth + x)];
            framed[static_cast<std::size_t>((y + 1) * framed_width + x + 1)] = rgb;
            if (rgb != road) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const std::vector<bool> road_around =
        reached_from_edge(framed, framed_width, framed_height, road);
    // Both bounds are included, hence the 1: columns 3 to 10 make a width of 8.
    RgbaPicture picture{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const auto i = static_cast<std::size_t>((y + 1) * framed_width + x + 1);
            // Only road connected to the margin becomes transparent. Road-coloured pixels shut in
            // by the car were not reached and stay opaque.
            picture.pixels.push_back(road_around[i] ? Rgba{} : rgba_of(framed[i]));
        }
    }
    return picture;
}

RgbaPicture with_dark_rim(const RgbaPicture& car) {
    RgbaPicture rimmed{
        car.width + 2, car.height + 2,
        std::vector<Rgba>(static_cast<std::size_t>((car.width + 2) * (car.height + 2)))};
    // False outside the car too, so the loops below may ask about the added border and beyond it.
    const auto car_pixel_at = [&car](int x, int y) {
        return x >= 0 && y >= 0 && x < car.width && y < car.height && car.at(x, y).alpha != 0;
    };
    for (int y = 0; y < rimmed.height; ++y) {
        for (int x = 0; x < rimmed.width; ++x) {
            Rgba& pixel = rimmed.pixels[static_cast<std::size_t>(y * rimmed.width + x)];
            // The car sits one pixel in from the top left, so its own coordinates are one less.
            // Its pixels are copied before the rim is considered and are never blackened. A car of
            // one pixel becomes a 3 by 3 block, black but for its centre.
            if (car_pixel_at(x - 1, y - 1)) {
                pixel = car.at(x - 1, y - 1);
                continue;
            }
            bool next_to_car = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    next_to_car = next_to_car || car_pixel_at(x - 1 + dx, y - 1 + dy);
                }
            }
            if (next_to_car) {
                pixel = {0, 0, 0, 255};
            }
        }
    }
    return rimmed;
}

RgbaPicture expected_icon(const RgbaPicture& car, int size) {
    RgbaPicture icon{size, size, std::vector<Rgba>(static_cast<std::size_t>(size * size))};
    const int longer = std::max(car.width, car.height);
    // Rounds down, and is 0 when the car is larger than the icon, which leads to the averaging
    // below. The car must not be empty, as its longer side is the divisor. A car 20 by 14 at size
    // 64 gets factor 3 and covers 60 by 42, starting at column 2 and row 11.
    const int whole = size / longer;
    if (whole >= 1) {
        const int left = (size - car.width * whole) / 2;
        const int top = (size - car.height * whole) / 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int cx = x - left;
                const int cy = y - top;
                // The signs are tested before dividing, because -1 / 3 is 0 in C++ and would
                // repeat the car's first column in the margin.
                if (cx >= 0 && cy >= 0 && cx < car.width * whole && cy < car.height * whole) {
                    icon.pixels[static_cast<std::size_t>(y * size + x)] =
                        car.at(cx / whole, cy / whole);
                }
            }
        }
        return icon;
    }
    // Units: an icon pixel is 2 * longer units wide, a car pixel 2 * size, so that the centred
    // car's offset, half the difference, is a whole number of units too.
    const long icon_unit = 2L * longer;
    const long car_unit = 2L * size;
    const long offset_x = (size * icon_unit - car.width * car_unit) / 2;
    const long offset_y = (size * icon_unit - car.height * car_unit) / 2;
    // The length two stretches share, or 0 when they lie apart. With the numbers above, icon row
    // 2, 80 to 120, shares 24 units with the car's first row, 96 to 128.
    const auto overlap = [](long a0, long a1, long b0, long b1) {
        return std::max(0L, std::min(a1, b1) - std::max(a0, b0));
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            long opaque = 0, red = 0, green = 0, blue = 0;
            for (int cy = 0; cy < car.height; ++cy) {
                for (int cx = 0; cx < car.width; ++cx) {
                    const Rgba& pixel = car.at(cx, cy);
                    // Transparent pixels add neither area nor colour, so they do not darken the
                    // average at the car's edge.
                    if (pixel.alpha == 0) {
                        continue;
                    }
                    const long area =
                        overlap(x * icon_unit, (x + 1) * icon_unit, offset_x + cx * car_unit,
                                offset_x + (cx + 1) * car_unit) *
                        overlap(y * icon_unit, (y + 1) * icon_unit, offset_y + cy * car_unit,
                                offset_y + (cy + 1) * car_unit);
                    opaque += area;
                    red += area * pixel.red;
                    green += area * pixel.green;
                    blue += area * pixel.blue;
                }
            }
            // Such a pixel stays transparent, and the divisions by opaque below never meet a zero.
            if (opaque == 0) {
                continue;
            }
            const long whole_area = icon_unit * icon_unit;
            // Rounds to the nearest whole number, halves upwards: 7 over 2 gives 16 / 4 = 4.
            const auto rounded = [](long numerator, long denominator) {
                return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
            };
            // Colour is averaged over the opaque area alone, while alpha is that area's share of
            // the whole pixel: half covered gives 127.5, rounded to 128.
            icon.pixels[static_cast<std::size_t>(y * size + x)] = {
                rounded(red, opaque), rounded(green, opaque), rounded(blue, opaque),
                rounded(255 * opaque, whole_area)};
        }
    }
    return icon;
}

bool whole_factor_fills(const RgbaPicture& car, int size) {
    const int longer = std::max(car.width, car.height);
    const int whole = size / longer;
    // Multiplied out to stay in whole numbers. With a longer side of 20, size 22 passes, 2000
    // against 1870, size 24 fails, 2000 against 2040, and size 16 fails because no whole factor
    // fits.
    return whole >= 1 && whole * longer * 100 >= kLeastFillPercent * size;
}

namespace {

// The luminance of a colour, 0 to 255 (Rec. 601 weights).
double luminance(double red, double green, double blue) {
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

// A pixel over a grey panel of `panel` (0 black, 255 white), as the panel shows it.
double shown_over(const Rgba& pixel, double panel) {
    const double alpha = pixel.alpha / 255.0;
    return luminance(pixel.red, pixel.green, pixel.blue) * alpha + panel * (1 - alpha);
}

}  // namespace

std::vector<std::string> icon_reading_faults(const RgbaPicture& icon) {
    std::vector<std::string> faults;
    // Everything outside the picture counts as panel, so an icon pixel on the picture's edge has
    // to be dark as well.
    const auto own = [&icon](int x, int y) {
        return x >= 0 && y >= 0 && x < icon.width && y < icon.height && icon.at(x, y).alpha >= 128;
    };
    int left = icon.width, right = -1, top = icon.height, bottom = -1;
    int rim_breaks = 0;
    std::string first_break;
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            if (!own(x, y)) {
                continue;
            }
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            bool meets_panel = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    meets_panel = meets_panel || !own(x + dx, y + dy);
                }
            }
            // Dark, nearer the rim's black than the car's white.
            const Rgba& pixel = icon.at(x, y);
            const double shown = luminance(pixel.red, pixel.green, pixel.blue);
            if (meets_panel && shown >= 128) {
                // Counts every break but describes only the first, which keeps the fault to one
                // line.
                if (rim_breaks++ == 0) {
                    first_break = "(" + std::to_string(x) + ", " + std::to_string(y) +
                                  ") meets the panel at luminance " +
                                  std::to_string(static_cast<int>(shown));
                }
            }
        }
    }
    // Without a single pixel of its own the icon has no valid bounds, so the checks below cannot
    // be made.
    if (right < 0) {
        return {"the icon is empty"};
    }
    if (rim_breaks > 0) {
        faults.push_back("the rim breaks at " + std::to_string(rim_breaks) + " pixels, first " +
                         first_break);
    }
    const int covered = std::max(right - left + 1, bottom - top + 1);
    // At 64 pixels the car must cover 55, since 5400 falls short of 85 * 64 = 5440.
    if (covered * 100 < kLeastFillPercent * std::max(icon.width, icon.height)) {
        faults.push_back("the car covers " + std::to_string(covered) + " of " +
                         std::to_string(icon.width) + " pixels");
    }
    // Opposite margins may differ by one, since an odd remainder cannot be split evenly: 19
    // columns in 22 leave 1 and 2.
    if (std::abs(left - (icon.width - 1 - right)) > 1 ||
        std::abs(top - (icon.height - 1 - bottom)) > 1) {
        faults.push_back("the car is off centre: columns " + std::to_string(left) + " to " +
                         std::to_string(right) + ", rows " + std::to_string(top) + " to " +
                         std::to_string(bottom));
    }
    for (const auto& [name, panel] :
         {std::pair{"white", 255.0}, std::pair{"grey", 128.0}, std::pair{"black", 0.0}}) {
        int standing_out = 0;
        for (const Rgba& pixel : icon.pixels) {
            // Each pixel is taken as wholly the icon's or wholly the panel's; the latter differs
            // from the panel by 0 and never counts.
            const Rgba shown =
                pixel.alpha >= 128 ? Rgba{pixel.red, pixel.green, pixel.blue, 255} : Rgba{};
            standing_out += std::abs(shown_over(shown, panel) - panel) >= 64 ? 1 : 0;
        }
        // A 16 pixel icon has 256 pixels, so at least 26 must stand out. The black rim counts on
        // white and grey, but on black the lighter pixels must reach the tenth alone.
        if (standing_out * 10 < icon.width * icon.height) {
            faults.push_back(std::string("on a ") + name + " panel only " +
                             std::to_string(standing_out) + " pixels stand out");
        }
    }
    return faults;
}

RgbaPicture read_png(const std::string& path) {
    png_image image{};
    // libpng's simplified reader requires a zeroed structure with the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    // Set between the two calls: the first has filled in the file's own format, and the second
    // converts to the one named here.
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                        std::vector<Rgba>(static_cast<std::size_t>(image.width) * image.height)};
    // The pixels are written straight into the vector, so Rgba must stay four bytes in the order
    // red, green, blue, alpha. The 0 asks for rows without padding. On failure the half-filled
    // picture is dropped, and callers see a width of 0.
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

}  // namespace garvok::test
