/*
 * Renders the display to RGB rows and passes them to the libpng writer; `rows` owns the bytes that
 * the picture only views during the call.
 */
#include "platform/session/screen_files/png_writer.h"
#include "platform/session/screen_files/screen_files.h"
#include "platform/session/screen_files/screen_rows.h"

namespace garvok {

std::error_code write_screen_png(const Display& display, const std::string& path) {
    const ScreenRows rows = screen_rgb_rows(display);
    return write_png_file(path,
                          {rows.size.width, rows.size.height, PngPicture::Colour::Rgb, rows.rgb});
}

}  // namespace garvok
