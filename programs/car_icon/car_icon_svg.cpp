#include "programs/car_icon/car_icon_svg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "programs/car_icon/car_icon.h"

namespace garvok {

namespace {

// A number of half units as a decimal: -13 is "-6.5", 4 is "2".
std::string half_units(int halves) {
    const int magnitude = std::abs(halves);
    // The sign is added apart from the digits because -1 / 2 is 0, which would lose it: -1 gives
    // "-0.5".
    return (halves < 0 ? "-" : "") + std::to_string(magnitude / 2) +
           (magnitude % 2 != 0 ? ".5" : "");
}

// One row's run of pixels as a closed subpath: "M3 7h5v1h-5z".
std::string run_subpath(int x, int y, int width) {
    return "M" + std::to_string(x) + " " + std::to_string(y) + "h" + std::to_string(width) +
           "v1h-" + std::to_string(width) + "z";
}

std::string colour_text(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return text;
}

}  // namespace

std::string car_icon_svg() {
    const CarIconPicture car = car_icon_picture_without_rim();
    // The rim on both sides, a whole number of units.
    const int both_rims = static_cast<int>(2 * kSvgRimWidth);
    const int side = std::max(car.width, car.height) + both_rims;
    // The car's outline, row by row, and each colour's pixels, in the order they first come.
    std::string outline;
    std::vector<std::pair<std::uint32_t, std::string>> colours;
    for (int y = 0; y < car.height; ++y) {
        for (int x = 0; x < car.width;) {
            const std::uint32_t pixel = car.at(x, y);
            int end = x + 1;
            while (end < car.width && car.at(end, y) == pixel) {
                ++end;
            }
            if ((pixel >> 24) != 0) {
                auto colour =
                    std::find_if(colours.begin(), colours.end(),
                                 [pixel](const auto& entry) { return entry.first == pixel; });
                if (colour == colours.end()) {
                    colour = colours.insert(colours.end(), {pixel, std::string()});
                }
                colour->second += run_subpath(x, y, end - x);
            }
            x = end;
        }
        for (int x = 0; x < car.width;) {
            if ((car.at(x, y) >> 24) == 0) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < car.width && (car.at(end, y) >> 24) != 0) {
                ++end;
            }
            outline += run_subpath(x, y, end - x);
            x = end;
        }
    }
    // The view box is the square round the car and its rim, its corner half the difference left
    // and up.
    const std::string rim = colour_text(kIconRimColour);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" viewBox=\"" +
        half_units(car.width - side) + " " + half_units(car.height - side) + " " +
        std::to_string(side) + " " + std::to_string(side) + "\">\n" + "<path fill=\"" + rim +
        "\" stroke=\"" + rim + "\" stroke-width=\"" + std::to_string(both_rims) +
        "\" stroke-linejoin=\"round\" d=\"" + outline + "\"/>\n";
    for (const auto& [pixel, path] : colours) {
        svg += "<path fill=\"" + colour_text(pixel) + "\" d=\"" + path + "\"/>\n";
    }
    return svg + "</svg>\n";
}

std::error_code write_car_icon_svg(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return error;
    }
    std::ofstream file(path, std::ios::binary);
    file << car_icon_svg();
    // Closing flushes buffered text, so a late write failure shows in the state tested next.
    file.close();
    return file ? std::error_code() : std::make_error_code(std::errc::io_error);
}

}  // namespace garvok
