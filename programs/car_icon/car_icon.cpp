#include "programs/car_icon/car_icon.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_image.h"
#include "sprites/image_buffer.h"
#include "sprites/sprite_construction.h"
#include "sprites/sprite_images.h"

namespace garvok {

namespace {

// The colours of the match: background dark grey, palette 1 (the package tests compare the icon
// with the car in the colours the game's own match set-up gives it).
constexpr int kMatchBackground = 8;
constexpr int kMatchPalette = 1;

using Picture = CarIconPicture;

constexpr std::uint32_t kOpaque = 0xFF000000;

// Marks the background pixels that reach the picture's edge through background pixels
// (4-connected, as the game's fill spreads): the rest are holes inside the car.
std::vector<bool> outside_of(const std::vector<std::uint8_t>& values, int width, int height) {
    std::vector<bool> outside(values.size(), false);
    std::vector<int> pending;
    const auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        const auto i = static_cast<std::size_t>(y * width + x);
        if (values[i] == 0 && !outside[i]) {
            outside[i] = true;
            pending.push_back(static_cast<int>(i));
        }
    };
    for (int x = 0; x < width; ++x) {
        visit(x, 0);
        visit(x, height - 1);
    }
    for (int y = 0; y < height; ++y) {
        visit(0, y);
        visit(width - 1, y);
    }
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        visit(i % width - 1, i / width);
        visit(i % width + 1, i / width);
        visit(i % width, i / width - 1);
        visit(i % width, i / width + 1);
    }
    return outside;
}

// The car image placed on a cleared match screen, cut to the rectangle its pixels cover.
Picture car_picture() {
    Display display;
    display.set_graphics_mode();
    display.set_graphics_colours(kMatchBackground, kMatchPalette);
    SpriteImages images;
    build_car(display, images);
    display.clear_screen();
    put_image(display, 0, 0, images.car_image, PutAction::Copy);

    const int width = images.car_image[0] / 2;
    const int height = images.car_image[1];
    std::vector<std::uint8_t> values;
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t value = display.pixel(x, y);
            values.push_back(value);
            if (value != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const std::vector<bool> outside = outside_of(values, width, height);

    Picture car{right - left + 1, bottom - top + 1, {}};
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const auto i = static_cast<std::size_t>(y * width + x);
            const std::uint8_t value = values[i];
            car.argb.push_back(outside[i] ? 0
                                          : kOpaque | kPcColours[static_cast<std::size_t>(
                                                          display.colour_of_pixel_value(value))]);
        }
    }
    return car;
}

// Whether any of the eight pixels round (x, y) is opaque.
bool next_to_opaque(const Picture& picture, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height &&
                (picture.at(nx, ny) >> 24) != 0) {
                return true;
            }
        }
    }
    return false;
}

// The picture one pixel larger on every side, each transparent pixel next to an opaque one in
// the rim's colour.
Picture with_rim(const Picture& car) {
    Picture framed{car.width + 2, car.height + 2, {}};
    framed.argb.assign(static_cast<std::size_t>(framed.width * framed.height), 0);
    for (int y = 0; y < car.height; ++y) {
        for (int x = 0; x < car.width; ++x) {
            framed.argb[static_cast<std::size_t>((y + 1) * framed.width + x + 1)] = car.at(x, y);
        }
    }
    Picture rimmed = framed;
    for (int y = 0; y < framed.height; ++y) {
        for (int x = 0; x < framed.width; ++x) {
            if (framed.at(x, y) == 0 && next_to_opaque(framed, x, y)) {
                rimmed.argb[static_cast<std::size_t>(y * framed.width + x)] =
                    kOpaque | kIconRimColour;
            }
        }
    }
    return rimmed;
}

// How much of [begin, end) lies in [low, high).
double overlap(double begin, double end, double low, double high) {
    return std::max(0.0, std::min(end, high) - std::max(begin, low));
}

// The average of the picture over one icon pixel's footprint on it: colours weighted by their
// opacity, so transparent pixels do not darken the edges.
void average_into(const Picture& car, double x0, double y0, double step, std::uint8_t* rgba) {
    double alpha = 0, red = 0, green = 0, blue = 0;
    const int first_x = std::max(0, static_cast<int>(std::floor(x0)));
    const int first_y = std::max(0, static_cast<int>(std::floor(y0)));
    const int last_x = std::min(car.width - 1, static_cast<int>(std::ceil(x0 + step)));
    const int last_y = std::min(car.height - 1, static_cast<int>(std::ceil(y0 + step)));
    for (int y = first_y; y <= last_y; ++y) {
        for (int x = first_x; x <= last_x; ++x) {
            const double area = overlap(x0, x0 + step, x, x + 1) * overlap(y0, y0 + step, y, y + 1);
            const std::uint32_t pixel = car.at(x, y);
            const double weight = area * static_cast<double>(pixel >> 24) / 255.0;
            alpha += weight;
            red += weight * static_cast<double>((pixel >> 16) & 0xFF);
            green += weight * static_cast<double>((pixel >> 8) & 0xFF);
            blue += weight * static_cast<double>(pixel & 0xFF);
        }
    }
    const double covered = alpha / (step * step);
    rgba[3] = static_cast<std::uint8_t>(std::lround(covered * 255.0));
    if (rgba[3] != 0) {
        rgba[0] = static_cast<std::uint8_t>(std::lround(red / alpha));
        rgba[1] = static_cast<std::uint8_t>(std::lround(green / alpha));
        rgba[2] = static_cast<std::uint8_t>(std::lround(blue / alpha));
    }
}

void put_pixel(IconImage& icon, int x, int y, std::uint32_t argb) {
    std::uint8_t* out = &icon.rgba[static_cast<std::size_t>((y * icon.size + x) * 4)];
    out[0] = static_cast<std::uint8_t>(argb >> 16);
    out[1] = static_cast<std::uint8_t>(argb >> 8);
    out[2] = static_cast<std::uint8_t>(argb);
    out[3] = static_cast<std::uint8_t>(argb >> 24);
}

// The car without its rim averaged onto the icon's grid, centred, its longer side `size` less
// `rim` pixels at each end; then the rim drawn at the icon's own resolution: every pixel within
// `rim` pixels of one the car touches (sideways or corner to corner) is opaque, the car's
// average over black. So the rim stays whole however the car's pixels fall on the icon's, and
// the car's edges are as soft as the reduction makes them, never fading into the background.
IconImage render_with_drawn_rim(int size) {
    const Picture car = car_picture();
    const int rim = std::max(
        1, static_cast<int>(std::lround(static_cast<double>(size) /
                                        static_cast<double>(std::max(car.width, car.height) + 2))));
    // At least one pixel for the car, even in an icon too small for it and a rim.
    const int room = std::max(1, size - 2 * rim);
    const double step =
        static_cast<double>(std::max(car.width, car.height)) / static_cast<double>(room);
    const double left = (static_cast<double>(car.width) - step * size) / 2;
    const double top = (static_cast<double>(car.height) - step * size) / 2;
    std::vector<std::uint8_t> averaged(static_cast<std::size_t>(size * size) * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            average_into(car, left + x * step, top + y * step, step,
                         &averaged[static_cast<std::size_t>((y * size + x) * 4)]);
        }
    }
    const auto touched = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < size && y < size &&
               averaged[static_cast<std::size_t>((y * size + x) * 4 + 3)] != 0;
    };
    IconImage icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size) * 4, 0)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            bool near_car = false;
            for (int dy = -rim; dy <= rim && !near_car; ++dy) {
                for (int dx = -rim; dx <= rim && !near_car; ++dx) {
                    near_car = touched(x + dx, y + dy);
                }
            }
            if (!near_car) {
                continue;
            }
            const std::uint8_t* in = &averaged[static_cast<std::size_t>((y * size + x) * 4)];
            const std::uint32_t rim_colour = kIconRimColour;
            std::uint32_t argb = kOpaque;
            for (int shift = 16, channel = 0; channel < 3; shift -= 8, ++channel) {
                const double below = static_cast<double>((rim_colour >> shift) & 0xFF);
                const double cover = in[3] / 255.0;
                const double mixed = in[channel] * cover + below * (1 - cover);
                argb |= static_cast<std::uint32_t>(std::lround(mixed)) << shift;
            }
            put_pixel(icon, x, y, argb);
        }
    }
    return icon;
}

// The part of a maskable icon that every shape keeps: a centred circle of this share of its width.
constexpr double kMaskableSafeShare = 0.8;

}  // namespace

CarIconPicture car_icon_picture() {
    return with_rim(car_picture());
}

CarIconPicture car_icon_picture_without_rim() {
    return car_picture();
}

IconImage render_maskable_car_icon(int size) {
    const Picture car = car_picture();
    const std::uint32_t road = kOpaque | kPcColours[kMatchBackground];
    IconImage icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size) * 4, 0)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            put_pixel(icon, x, y, road);
        }
    }
    // The car's corners on the safe circle at most.
    const double diagonal = std::hypot(car.width, car.height);
    const int whole = std::max(1, static_cast<int>(kMaskableSafeShare * size / diagonal));
    const int left = (size - car.width * whole) / 2;
    const int top = (size - car.height * whole) / 2;
    for (int y = 0; y < car.height * whole; ++y) {
        for (int x = 0; x < car.width * whole; ++x) {
            const std::uint32_t pixel = car.at(x / whole, y / whole);
            if ((pixel >> 24) != 0) {
                put_pixel(icon, left + x, top + y, pixel);
            }
        }
    }
    return icon;
}

IconImage render_car_icon(int size) {
    const Picture car = car_icon_picture();
    IconImage icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size) * 4, 0)};
    const int longer = std::max(car.width, car.height);
    const int whole = size / longer;
    if (whole >= 1 && whole * longer * 100 >= kIconLeastFillPercent * size) {
        // Whole pixels, the car's left and top edge rounded down to a whole icon pixel.
        const int left = (size - car.width * whole) / 2;
        const int top = (size - car.height * whole) / 2;
        for (int y = 0; y < car.height * whole; ++y) {
            for (int x = 0; x < car.width * whole; ++x) {
                const std::uint32_t pixel = car.at(x / whole, y / whole);
                std::uint8_t* out =
                    &icon.rgba[static_cast<std::size_t>(((top + y) * size + left + x) * 4)];
                out[0] = static_cast<std::uint8_t>(pixel >> 16);
                out[1] = static_cast<std::uint8_t>(pixel >> 8);
                out[2] = static_cast<std::uint8_t>(pixel);
                out[3] = static_cast<std::uint8_t>(pixel >> 24);
            }
        }
        return icon;
    }
    return render_with_drawn_rim(size);
}

}  // namespace garvok
