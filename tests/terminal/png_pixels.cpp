/*
 * Decodes a PNG with libpng's simplified API in two steps, header then pixels, and packs each RGB
 * byte triple into one integer; a failure at either step leaves the result empty.
 */
#include "tests/terminal/png_pixels.h"

#include <png.h>

namespace garvok::test {

std::vector<std::uint32_t> png_pixels(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> picture;
    if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
        image.format = PNG_FORMAT_RGB;
        std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) != 0) {
            for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
                // Bytes 0x12, 0x34, 0x56 become 0x123456.
                picture.push_back((std::uint32_t{bytes[at]} << 16) |
                                  (std::uint32_t{bytes[at + 1]} << 8) | bytes[at + 2]);
            }
        }
    }
    return picture;
}

}  // namespace garvok::test
