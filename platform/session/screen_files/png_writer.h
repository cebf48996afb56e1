#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <system_error>

namespace garvok {

// A picture for a PNG file: 8 bits a sample, red, green and blue, with alpha or without.
struct PngPicture {
    enum class Colour { Rgb, Rgba };

    int width = 0;
    int height = 0;
    Colour colour = Colour::Rgb;
    // The rows top first, each width x 3 (RGB) or width x 4 (RGBA) bytes, without padding.
    std::span<const std::uint8_t> pixels;
};

// Writes the picture as a PNG to the open file, compressed as libpng does by default, and
// leaves the file open. Returns the system's reason when a write failed (the input/output error
// when libpng gave up without one), or nothing.
std::error_code write_png(std::FILE* file, const PngPicture& picture);

// Writes the picture as the whole file at `path`. Returns the system's reason when the file
// cannot be opened, written to the end and closed, or nothing.
std::error_code write_png_file(const std::string& path, const PngPicture& picture);

}  // namespace garvok
