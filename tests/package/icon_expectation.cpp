/*
 * Works out what the icons should look like without using the icon files, and reads PNG files to
 * compare with. The car is drawn through the game's own set-up and renderer and cut out of the
 * screen; the rim and then the scaling each take such a picture and return a new one. Alpha 0
 * marks what isn't the car, and both later steps decide by it. Pixels lie row by row without gaps.
 */
#include "tests/package/icon_expectation.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/screen/screen_image.h"
#include "sprites/image_buffer.h"
#include "tests/support/game_rig.h"

namespace garvok::test {

namespace {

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
        // A mark set in this sweep counts for the pixels after it, so the road spreads right and
        // down within one sweep but a single step per sweep to the left or up. Marks are not
        // cleared here, so the sweeps come to an end.
        grew = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const auto i = static_cast<std::size_t>(y * width + x);
                if (reached[i] || rgb[i] != road) {
                    continue;
                }
                // The x tests keep a pixel at a row's end from joining the next row's start, its
                // neighbour in memory. Corner contact doesn't count, so road closed in by
                // diagonally touching pixels stays a hole.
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
    rig.start_match_and_run();
    Display& display = rig.game.display;
    const auto& car = rig.game.images.car_image;
    // The image begins with its size, the width stored doubled and then the height.
    const int width = car[0] / 2;
    const int height = car[1];
    // Clearing first leaves road everywhere outside the car, so the last pixel of the top row can
    // stand for the road's colour; the car has to be narrower than the screen.
    display.clear_screen();
    put_image(display, 0, 0, car, PutAction::Copy);
    std::vector<std::uint32_t> screen(kMaxScreenPixels);
    render_screen(display, screen);

    // The picture with a one-pixel margin of road all round, so the road surely reaches its edge.
    const std::uint32_t road = screen[static_cast<std::size_t>(Display::kWidth - 1)];
    const int framed_width = width + 2;
    const int framed_height = height + 2;
    std::vector<std::uint32_t> framed(static_cast<std::size_t>(framed_width * framed_height), road);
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
    RgbaPicture picture{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const auto i = static_cast<std::size_t>((y + 1) * framed_width + x + 1);
            // Road that can't be reached from the margin is a hole in the car and stays opaque.
            picture.pixels.push_back(road_around[i] ? Rgba{} : rgba_of(framed[i]));
        }
    }
    return picture;
}

RgbaPicture with_dark_rim(const RgbaPicture& car) {
    RgbaPicture rimmed{
        car.width + 2, car.height + 2,
        std::vector<Rgba>(static_cast<std::size_t>((car.width + 2) * (car.height + 2)))};
    // Neighbours of the rim lie up to two pixels outside the car, so positions out of range must
    // answer false before at() is called.
    const auto car_pixel_at = [&car](int x, int y) {
        return x >= 0 && y >= 0 && x < car.width && y < car.height && car.at(x, y).alpha != 0;
    };
    for (int y = 0; y < rimmed.height; ++y) {
        for (int x = 0; x < rimmed.width; ++x) {
            Rgba& pixel = rimmed.pixels[static_cast<std::size_t>(y * rimmed.width + x)];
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
    // A 20 by 11 car at size 64 has whole = 3, so it fills 60 by 33, with 2 columns on either
    // side, 15 rows above and 16 below. At size 16 whole is 0 and the car is reduced.
    const int whole = size / longer;
    if (whole >= 1) {
        const int left = (size - car.width * whole) / 2;
        const int top = (size - car.height * whole) / 2;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int cx = x - left;
                const int cy = y - top;
                // The signs are tested before dividing: -1 / 3 is 0 in C++, which would paint the
                // car's first column into the margin.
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
    // For a 20 by 11 car at size 16, an icon pixel is 40 units and a car pixel 32. The icon is 640
    // units wide and the car 640 by 352, so the offsets are 0 and 144.
    const long car_unit = 2L * size;
    const long offset_x = (size * icon_unit - car.width * car_unit) / 2;
    const long offset_y = (size * icon_unit - car.height * car_unit) / 2;
    // Clamped to 0, because two negative lengths would otherwise multiply to a positive area.
    const auto overlap = [](long a0, long a1, long b0, long b1) {
        return std::max(0L, std::min(a1, b1) - std::max(a0, b0));
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            long opaque = 0, red = 0, green = 0, blue = 0;
            for (int cy = 0; cy < car.height; ++cy) {
                for (int cx = 0; cx < car.width; ++cx) {
                    const Rgba& pixel = car.at(cx, cy);
                    // A transparent pixel adds neither area nor colour, so the empty surroundings
                    // don't darken the car's edge.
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
            if (opaque == 0) {
                continue;
            }
            const long whole_area = icon_unit * icon_unit;
            // Adding half the denominator rounds to the nearest number. Colours divide by the
            // opaque area alone, alpha by the whole pixel: with 1200 of 1600 square units covered,
            // alpha is 191.25, so 191.
            const auto rounded = [](long numerator, long denominator) {
                return static_cast<std::uint8_t>((2 * numerator + denominator) / (2 * denominator));
            };
            icon.pixels[static_cast<std::size_t>(y * size + x)] = {
                rounded(red, opaque), rounded(green, opaque), rounded(blue, opaque),
                rounded(255 * opaque, whole_area)};
        }
    }
    return icon;
}

RgbaPicture read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                        std::vector<Rgba>(static_cast<std::size_t>(image.width) * image.height)};
    // Writes straight into the vector, so Rgba must stay four bytes in this order. Row stride 0
    // means rows without gaps, as at() expects.
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return picture;
}

}  // namespace garvok::test
