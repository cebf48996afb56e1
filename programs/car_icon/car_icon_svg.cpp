/*
 * Turns the icon picture into SVG text by run-length encoding each row, then saves that text to
 * disk. Rectangles keep the picture's own pixel coordinates; only the view box shifts to centre
 * them. A folder that can't be made or a file that can't be written comes back as an error code.
 */
#include "programs/car_icon/car_icon_svg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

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

std::string rectangle(int x, int y, int width, std::uint32_t argb) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(argb & 0xFFFFFF));
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"1\" fill=\"" + fill + "\"/>\n";
}

}  // namespace

std::string car_icon_svg() {
    const CarIconPicture car = car_icon_picture();
    // At least one offset below is 0: a car 20 by 13 gives side 20 and corner 0, -3.5.
    const int side = std::max(car.width, car.height);
    // The view box is the square round the car, its corner half the difference left and up.
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" viewBox=\"" +
        half_units(car.width - side) + " " + half_units(car.height - side) + " " +
        std::to_string(side) + " " + std::to_string(side) + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < car.height; ++y) {
        for (int x = 0; x < car.width;) {
            const std::uint32_t pixel = car.at(x, y);
            int end = x + 1;
            // Alpha is compared too, so the black rim (0xFF000000) never joins a transparent run
            // (0).
            while (end < car.width && car.at(end, y) == pixel) {
                ++end;
            }
            if ((pixel >> 24) != 0) {
                svg += rectangle(x, y, end - x, pixel);
            }
            x = end;
        }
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
