#include <png.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/headless/screen_files.h"
#include "platform/screen_image.h"

namespace garvok {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool write_screen_png(const Display& display, const std::string& path) {
    const ScreenSize size = screen_image_size(display);
    std::vector<std::uint32_t> rgb(kMaxScreenPixels);
    render_screen(display, rgb);

    const auto width = static_cast<std::size_t>(size.width);
    std::vector<png_byte> rows(width * 3 * static_cast<std::size_t>(size.height));
    for (std::size_t i = 0; i < width * static_cast<std::size_t>(size.height); ++i) {
        rows[3 * i] = static_cast<png_byte>(rgb[i] >> 16);
        rows[3 * i + 1] = static_cast<png_byte>(rgb[i] >> 8);
        rows[3 * i + 2] = static_cast<png_byte>(rgb[i]);
    }

    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports its errors by a long jump back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.width),
                 static_cast<png_uint_32>(size.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
        png_write_row(png, &rows[y * width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace garvok
