#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace garvok {

// The icon as scalable vector graphics, drawn from the same car as every size of the PNG icon,
// one unit an emulated pixel: first the rim, the car's outline as a path filled and stroked in
// kIconRimColour kSvgRimWidth units beyond it with round joins, then the car, one path for each
// of its colours, each row's run of pixels of that colour a rectangle in it. A rim drawn so,
// rather than as squares of one unit, keeps covering the car's edge when a desktop draws the
// icon at 16 to 24 px, where one unit is less than half a pixel; one path a colour leaves no
// seams between the rows. The view box is square, the car centred in it.
std::string car_icon_svg();

// How far the scalable icon's rim reaches beyond the car, in units (emulated pixels): at 16 px
// a pixel, more from 22 px up.
inline constexpr double kSvgRimWidth = 3;

// Writes car_icon_svg() to `path`, making its folder if need be.
std::error_code write_car_icon_svg(const std::filesystem::path& path);

}  // namespace garvok
