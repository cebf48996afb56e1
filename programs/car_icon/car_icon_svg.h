#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace garvok {

// The icon as scalable vector graphics, drawn from the same picture as every size of the PNG
// icon (car_icon_picture: the car with its dark rim): one unit an emulated pixel, each row's run
// of pixels of one colour a rectangle, with crisp edges, so that no renderer blurs the sprite's
// grid at any size. The view box is square, the car centred in it.
std::string car_icon_svg();

// Writes car_icon_svg() to `path`, making its folder if need be.
std::error_code write_car_icon_svg(const std::filesystem::path& path);

}  // namespace garvok
