#include <png.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/headless/screen_files.h"
#include "platform/screen_image.h"

namespace garvok {

namespace {

// libpng reports a failed write of the file here, and this must not return: it jumps back to
// the setjmp in write_png, without the message libpng's own handler would print.
void on_png_error(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

// Writes the picture's RGB rows to the open file; false when libpng gave up.
bool write_png(std::FILE* file, const ScreenSize& size, const std::vector<png_byte>& rows) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.width),
                 static_cast<png_uint_32>(size.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto row_bytes = static_cast<std::size_t>(size.width) * 3;
    for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
        png_write_row(png, &rows[y * row_bytes]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::error_code write_screen_png(const Display& display, const std::string& path) {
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

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return {errno, std::generic_category()};
    }
    errno = 0;
    const bool written = write_png(file, size, rows);
    // A write that libpng saw fail left its reason; without one, libpng itself gave up.
    const int write_error = errno != 0 ? errno : EIO;
    // The buffered end of the file is written, and may fail, only when the file is closed.
    if (std::fclose(file) != 0 || !written) {
        return {written ? errno : write_error, std::generic_category()};
    }
    return {};
}

}  // namespace garvok
