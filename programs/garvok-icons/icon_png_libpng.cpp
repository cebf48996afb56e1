/*
 * Hands the icon's RGBA samples to the shared PNG writer as a square picture.
 */
#include "platform/session/screen_files/png_writer.h"
#include "programs/garvok-icons/icon_png.h"

namespace garvok {

std::error_code write_icon_png(const IconImage& icon, const std::string& path) {
    return write_png_file(path, {icon.size, icon.size, PngPicture::Colour::Rgba, icon.rgba});
}

}  // namespace garvok
