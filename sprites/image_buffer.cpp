// Image buffers and the single-pixel services: capturing a screen rectangle into a buffer,
// placing a buffer with one of the five actions, setting and resetting one pixel.

#include "sprites/image_buffer.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/machine/error.h"
#include "platform/machine/screen/pixel_arguments.h"

namespace garvok {

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr int kPixelsPerByte = 4;

// Byte 2k of a buffer is the low half of element k and byte 2k + 1 its high half.
std::uint8_t buffer_byte(ConstImageBuffer image, std::size_t at) {
    const std::uint16_t element = image[at / 2];
    return static_cast<std::uint8_t>(at % 2 == 0 ? element & 0xFFu : element >> 8);
}

void store_buffer_byte(ImageBuffer image, std::size_t at, std::uint8_t value) {
    std::uint16_t& element = image[at / 2];
    element = static_cast<std::uint16_t>(
        at % 2 == 0 ? (element & 0xFF00u) | value : (element & 0x00FFu) | (unsigned{value} << 8));
}

// Every row starts on a byte boundary: four pixels a byte, the last byte padded.
std::size_t row_bytes(int width) {
    return static_cast<std::size_t>((width + kPixelsPerByte - 1) / kPixelsPerByte);
}

std::size_t image_bytes(int width, int height) {
    return kHeaderBytes + static_cast<std::size_t>(height) * row_bytes(width);
}

// Pixel i of a byte sits in bits 7-6 for i = 0 down to bits 1-0 for i = 3.
int pixel_shift(int i) {
    return 6 - 2 * (i % kPixelsPerByte);
}

bool rectangle_on_screen(int x, int y, int width, int height) {
    return width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= Display::kWidth &&
           y + height <= Display::kHeight;
}

std::uint8_t combined(PutAction action, std::uint8_t screen, std::uint8_t image) {
    switch (action) {
        case PutAction::Or: return static_cast<std::uint8_t>(screen | image);
        case PutAction::And: return static_cast<std::uint8_t>(screen & image);
        case PutAction::Invert: return static_cast<std::uint8_t>(3 - image);
        case PutAction::Copy: return image;
        case PutAction::Xor: return static_cast<std::uint8_t>(screen ^ image);
    }
    return screen;
}

void capture_row(const Display& display, int left, int y, int width, ImageBuffer image,
                 std::size_t first_byte) {
    for (int i = 0; i < width; i += kPixelsPerByte) {
        unsigned packed = 0;
        for (int j = i; j < std::min(i + kPixelsPerByte, width); ++j) {
            packed |= unsigned{display.pixel(left + j, y)} << pixel_shift(j);
        }
        // Pixels past the right edge stay 0: the padding bits of the row's last byte.
        store_buffer_byte(image, first_byte + static_cast<std::size_t>(i / kPixelsPerByte),
                          static_cast<std::uint8_t>(packed));
    }
}

// The action's result for every screen pixel s and image pixel p, at index 4 s + p.
using CombinedPixels = std::array<std::uint8_t, 16>;

CombinedPixels combination_table(PutAction action) {
    CombinedPixels table{};
    for (unsigned s = 0; s < 4; ++s) {
        for (unsigned p = 0; p < 4; ++p) {
            table[4 * s + p] =
                combined(action, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(p));
        }
    }
    return table;
}

void put_row(std::uint8_t* screen_row, int width, ConstImageBuffer image, std::size_t first_byte,
             const CombinedPixels& result) {
    for (int i = 0; i < width; i += kPixelsPerByte) {
        const std::uint8_t packed =
            buffer_byte(image, first_byte + static_cast<std::size_t>(i / kPixelsPerByte));
        // Stopping at the width keeps the padding bits off the screen.
        for (int j = i; j < std::min(i + kPixelsPerByte, width); ++j) {
            const unsigned pixel = (packed >> pixel_shift(j)) & 3u;
            std::uint8_t& screen = screen_row[j];
            screen = result[4u * screen + pixel];
        }
    }
}

// Gives one on-screen pixel its colour; every pixel service leaves the pen at its point, in
// the colour it used, even when the point is off the screen.
void paint_pixel(Display& display, int x, int y, std::uint8_t colour) {
    if (on_screen(x, y)) {
        display.write_pixel(x, y, colour);
        display.screen_changed();
    }
    display.pen().place_at(x, y);
    display.pen().draw_colour = colour;
}

}  // namespace

// The game never captures a rectangle reaching off the screen; such a capture is refused with
// error 5, like a placement that would not lie on the screen.
void capture_image(Display& display, int x1, int y1, int x2, int y2, ImageBuffer image) {
    display.require_graphics_mode();
    require_coordinates({x1, y1, x2, y2});
    const int left = std::min(x1, x2);
    const int top = std::min(y1, y2);
    const int width = std::max(x1, x2) - left + 1;
    const int height = std::max(y1, y2) - top + 1;
    if (!rectangle_on_screen(left, top, width, height) ||
        image_bytes(width, height) > 2 * image.size()) {
        raise_illegal_function_call();
    }
    image[0] = static_cast<std::uint16_t>(2 * width);
    image[1] = static_cast<std::uint16_t>(height);
    for (int r = 0; r < height; ++r) {
        capture_row(display, left, top + r, width, image,
                    kHeaderBytes + static_cast<std::size_t>(r) * row_bytes(width));
    }
    // The second corner exactly as passed, not the normalised one.
    display.pen().place_at(x2, y2);
}

// A buffer too short for its header, or for the rows its header describes, and an action code
// outside 0 to 4 are refused with error 5. An odd width in bits counts as the even one below it.
void put_image(Display& display, int x, int y, ConstImageBuffer image, PutAction action) {
    display.require_graphics_mode();
    require_coordinates({x, y});
    if (image.size() < 2 || static_cast<unsigned>(action) > static_cast<unsigned>(PutAction::Xor)) {
        raise_illegal_function_call();
    }
    const int width = image[0] / 2;
    const int height = image[1];
    if (!rectangle_on_screen(x, y, width, height) ||
        image_bytes(width, height) > 2 * image.size()) {
        raise_illegal_function_call();
    }
    const CombinedPixels result = combination_table(action);
    const auto pixels = display.pixel_plane();
    for (int r = 0; r < height; ++r) {
        std::uint8_t* screen_row = pixels.data() + (y + r) * Display::kWidth + x;
        put_row(screen_row, width, image,
                kHeaderBytes + static_cast<std::size_t>(r) * row_bytes(width), result);
    }
    display.drawn({x, y, x + width - 1, y + height - 1});
    display.pen().place_at(x, y);
    display.screen_changed();
}

void set_pixel(Display& display, int x, int y, int colour) {
    display.require_graphics_mode();
    require_coordinates({x, y});
    paint_pixel(display, x, y, pixel_colour(colour));
}

void reset_pixel(Display& display, int x, int y) {
    display.require_graphics_mode();
    require_coordinates({x, y});
    paint_pixel(display, x, y, 0);
}

}  // namespace garvok
