/*
 * Turns the display's state into 0xRRGGBB pixels through one of two renderers, chosen by the
 * display's mode. screen_image_size and render_screen each ask for the mode themselves, so it must
 * not change between sizing the buffer and filling it. The buffer's length is not checked here.
 */
#include "platform/machine/screen/screen_image.h"

#include "platform/machine/screen/charset.h"

namespace garvok {

namespace {

void render_graphics(const Display& display, std::span<std::uint32_t> rgb) {
    std::array<std::uint32_t, 4> shown{};
    // Looked up once a picture rather than once a pixel; the loop below needs the plane to hold
    // only values 0 to 3.
    for (std::uint8_t value = 0; value < 4; ++value) {
        shown[value] = kPcColours[static_cast<std::size_t>(display.colour_of_pixel_value(value))];
    }
    const auto pixels = display.pixel_plane();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgb[i] = shown[pixels[i]];
    }
}

void render_text(const Display& display, std::span<std::uint32_t> rgb) {
    const int width = display.columns() * Display::kCellSize;
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= display.columns(); ++column) {
            const TextCell& cell = display.cell(row, column);
            const Glyph& rows = glyph(cell.character);
            const std::uint32_t ink = kPcColours[cell.foreground & 15u];
            const std::uint32_t paper = kPcColours[cell.background & 15u];
            for (int r = 0; r < Display::kCellSize; ++r) {
                const int y = (row - 1) * Display::kCellSize + r;
                for (int c = 0; c < Display::kCellSize; ++c) {
                    const int x = (column - 1) * Display::kCellSize + c;
                    // Bit 7 of a glyph's row is the cell's leftmost pixel.
                    const bool lit = (rows[static_cast<std::size_t>(r)] >> (7 - c)) & 1;
                    // In 80 columns, row 2, column 3, r = 1, c = 4 give y = 9, x = 20 and index 9
                    // * 640 + 20 = 5780.
                    rgb[static_cast<std::size_t>(y * width + x)] = lit ? ink : paper;
                }
            }
        }
    }
}

}  // namespace

ScreenSize screen_image_size(const Display& display) {
    if (display.in_graphics_mode()) {
        return {Display::kWidth, Display::kHeight};
    }
    return {display.columns() * Display::kCellSize, Display::kRows * Display::kCellSize};
}

void render_screen(const Display& display, std::span<std::uint32_t> rgb) {
    if (display.in_graphics_mode()) {
        render_graphics(display, rgb);
    } else {
        render_text(display, rgb);
    }
}

}  // namespace garvok
