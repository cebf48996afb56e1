// garvok-screenshots IN.png OUT.png WIDTH_FACTOR HEIGHT_FACTOR: enlarges a screen that
// garvok-replay wrote, each emulated pixel a block of WIDTH_FACTOR x HEIGHT_FACTOR, so that the
// software centres' screenshots are the game's own pixels, sharp. Run by the build.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/session/screen_files/png_writer.h"
#include "programs/garvok-screenshots/enlarge.h"
#include "programs/program_start/program_start.h"

namespace {

// The largest factor a screenshot needs: 1600 x 1200 from 320 x 200 is 5 x 6.
constexpr int kLargestFactor = 8;

int factor_argument(const char* text) {
    const int factor = std::atoi(text);
    return factor >= 1 && factor <= kLargestFactor ? factor : 0;
}

// Reads a PNG as 8-bit RGB rows; false when it cannot be read.
bool read_rgb_png(const char* path, garvok::RgbPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

int run(int argc, char** argv) {
    const int width_factor = argc == 5 ? factor_argument(argv[3]) : 0;
    const int height_factor = argc == 5 ? factor_argument(argv[4]) : 0;
    if (width_factor == 0 || height_factor == 0) {
        std::fprintf(stderr,
                     "usage: garvok-screenshots IN.png OUT.png WIDTH_FACTOR HEIGHT_FACTOR "
                     "(factors 1 to %d)\n",
                     kLargestFactor);
        return 2;
    }
    garvok::RgbPicture screen;
    if (!read_rgb_png(argv[1], screen)) {
        std::fprintf(stderr, "garvok-screenshots: cannot read %s as a PNG\n", argv[1]);
        return 1;
    }
    const garvok::RgbPicture shot = garvok::enlarge(screen, width_factor, height_factor);
    const std::error_code error = garvok::write_png_file(
        argv[2], {shot.width, shot.height, garvok::PngPicture::Colour::Rgb, shot.rgb});
    if (error) {
        std::fprintf(stderr, "garvok-screenshots: cannot write %s: %s\n", argv[2],
                     error.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    garvok::ProgramArguments arguments = garvok::start_program("garvok-screenshots", argc, argv);
    return garvok::end_program(garvok::run_program(
        "garvok-screenshots", [&] { return run(arguments.count(), arguments.values()); }));
}
