#pragma once

// Helpers shared by the sprite tests: a display in graphics mode, an image buffer decoded
// straight from its byte layout, screen rectangles and text pictures, and the picture fixtures.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace garvok::test {

// The number of the service error a call raises, or 0 when it raises none.
inline int error_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const ServiceError& error) {
        return error.number();
    }
    return 0;
}

inline std::unique_ptr<Display> graphics_display() {
    auto display = std::make_unique<Display>();
    display->set_graphics_mode();
    return display;
}

// One character a pixel: "." for 0, the digit for 1 to 3.
using Picture = std::vector<std::string>;

inline char pixel_character(std::uint8_t value) {
    return value == 0 ? '.' : static_cast<char>('0' + value);
}

// An image buffer read byte by byte as the game's format lays it out: byte 2k is the low half
// of element k; element 0 the width in bits, element 1 the height; rows of ceil(w / 4) bytes,
// pixel i in bits 7-6 of byte i / 4 for i % 4 == 0 down to bits 1-0 for i % 4 == 3.
struct DecodedImage {
    int width = 0;
    int height = 0;
    Picture rows;
    bool padding_is_zero = true;
};

inline std::uint8_t byte_of(std::span<const std::uint16_t> buffer, std::size_t at) {
    const std::uint16_t element = buffer[at / 2];
    return static_cast<std::uint8_t>(at % 2 == 0 ? element & 0xFF : element >> 8);
}

inline DecodedImage decode(std::span<const std::uint16_t> buffer) {
    DecodedImage image;
    image.width = buffer[0] / 2;
    image.height = buffer[1];
    const std::size_t row_length = static_cast<std::size_t>((image.width + 3) / 4);
    for (int r = 0; r < image.height; ++r) {
        std::string row;
        const std::size_t first = 4 + static_cast<std::size_t>(r) * row_length;
        for (int i = 0; i < static_cast<int>(row_length) * 4; ++i) {
            const std::uint8_t byte = byte_of(buffer, first + static_cast<std::size_t>(i / 4));
            const auto value = static_cast<std::uint8_t>((byte >> (6 - 2 * (i % 4))) & 3);
            if (i < image.width) {
                row += pixel_character(value);
            } else if (value != 0) {
                image.padding_is_zero = false;
            }
        }
        image.rows.push_back(row);
    }
    return image;
}

inline Picture screen_picture(const Display& display, int x, int y, int width, int height) {
    Picture rows;
    for (int r = 0; r < height; ++r) {
        std::string row;
        for (int i = 0; i < width; ++i) {
            row += pixel_character(display.pixel(x + i, y + r));
        }
        rows.push_back(row);
    }
    return rows;
}

inline Picture read_fixture(const std::string& name) {
    std::ifstream file(std::string(GARVOK_SOURCE_DIR) + "/tests/sprites/fixtures/" + name);
    Picture rows;
    for (std::string line; std::getline(file, line);) {
        rows.push_back(line);
    }
    return rows;
}

inline std::vector<std::uint8_t> screen_copy(const Display& display) {
    const auto plane = display.pixel_plane();
    return {plane.begin(), plane.end()};
}

// A reproducible screen of all four colours, so that a misplaced or missing write shows.
inline void fill_with_pattern(Display& display, std::uint32_t seed) {
    std::uint32_t state = seed;
    for (std::uint8_t& pixel : display.pixel_plane()) {
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint8_t>(state >> 30);
    }
    display.drawn({0, 0, Display::kWidth - 1, Display::kHeight - 1});
}

}  // namespace garvok::test
