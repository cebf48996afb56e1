/*
 * Renders the display into 32-bit pixels and repacks them as the three-byte rows the PNG writers
 * take.
 */
#include "platform/session/screen_files/screen_rows.h"

#include <cstddef>

namespace garvok {

ScreenRows screen_rgb_rows(const Display& display) {
    ScreenRows rows{screen_image_size(display), {}};
    std::vector<std::uint32_t> pixels(kMaxScreenPixels);
    render_screen(display, pixels);

    const std::size_t count =
        static_cast<std::size_t>(rows.size.width) * static_cast<std::size_t>(rows.size.height);
    rows.rgb.resize(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        // Bits 24 to 31 are dropped: 0x00AA5500 becomes the bytes AA, 55, 00.
        rows.rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rows.rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rows.rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    return rows;
}

}  // namespace garvok
