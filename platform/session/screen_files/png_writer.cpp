#include "platform/session/screen_files/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstddef>

#include "platform/machine/base/named_file.h"

namespace garvok {

namespace {

// libpng reports a failed write of the file here, and this must not return: it jumps back to
// the setjmp in write_rows, without the message libpng's own handler would print.
void on_png_error(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void on_png_warning(png_structp /*png*/, png_const_charp /*message*/) {}

std::size_t bytes_per_pixel(PngPicture::Colour colour) {
    return colour == PngPicture::Colour::Rgba ? 4 : 3;
}

int png_colour_type(PngPicture::Colour colour) {
    return colour == PngPicture::Colour::Rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
}

// Writes the picture's rows to the open file; false when libpng gave up.
bool write_rows(std::FILE* file, const PngPicture& picture) {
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, png_colour_type(picture.colour),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t row_bytes =
        static_cast<std::size_t>(picture.width) * bytes_per_pixel(picture.colour);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        png_write_row(png, &picture.pixels[y * row_bytes]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::error_code write_png(std::FILE* file, const PngPicture& picture) {
    errno = 0;
    if (write_rows(file, picture)) {
        return {};
    }
    // A write that libpng saw fail left its reason; without one, libpng itself gave up.
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

std::error_code write_png_file(const std::string& path, const PngPicture& picture) {
    std::FILE* file = open_named_file(path, "wb");
    if (file == nullptr) {
        return {errno, std::generic_category()};
    }
    const std::error_code error = write_png(file, picture);
    // The buffered end of the file is written, and may fail, only when the file is closed.
    const bool closed = std::fclose(file) == 0;
    if (error) {
        return error;
    }
    if (!closed) {
        return {errno, std::generic_category()};
    }
    return {};
}

}  // namespace garvok
