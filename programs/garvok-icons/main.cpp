// garvok-icons OUTDIR SIZE...: renders the program's icon at each size into
// OUTDIR/NxN/apps/ICON_NAME.png, and as scalable vector graphics into
// OUTDIR/scalable/apps/ICON_NAME.svg, the layout of the desktop's icon theme. Run by the build;
// its pictures are installed with the game.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/headless/screen_files/png_writer.h"
#include "programs/car_icon/car_icon.h"
#include "programs/car_icon/car_icon_svg.h"

namespace {

// The icon is square, so its one size serves as both width and height. The folder must already
// exist.
std::error_code write_icon(const garvok::IconImage& icon, const std::filesystem::path& path) {
    return garvok::write_png_file(
        path, {icon.size, icon.size, garvok::PngPicture::Colour::Rgba, icon.rgba});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: garvok-icons OUTDIR SIZE...\n");
        return 2;
    }
    for (int argument = 2; argument < argc; ++argument) {
        const int size = std::atoi(argv[argument]);
        // atoi gives 0 for text that starts with no number, so the lower bound refuses that too.
        // Sizes are checked as they are reached: icons before a refused one stay written.
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "garvok-icons: not an icon size: %s\n", argv[argument]);
            return 2;
        }
        // Built from the parsed number, so an argument of "048" still goes to 48x48.
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path path = folder / (std::string(GARVOK_APP_ID) + ".png");
        // A folder failure skips rendering and keeps its own reason, so the one report below
        // serves both steps.
        if (!error) {
            error = write_icon(garvok::render_car_icon(size), path);
        }
        if (error) {
            std::fprintf(stderr, "garvok-icons: cannot write %s: %s\n", path.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    const std::filesystem::path svg = std::filesystem::path(argv[1]) / "scalable" / "apps" /
                                      (std::string(GARVOK_APP_ID) + ".svg");
    // Written once, after the loop, because it doesn't depend on the sizes. This call makes its
    // own folder.
    if (const std::error_code error = garvok::write_car_icon_svg(svg)) {
        std::fprintf(stderr, "garvok-icons: cannot write %s: %s\n", svg.c_str(),
                     error.message().c_str());
        return 1;
    }
    // Exit status is 2 for a bad argument, 1 for a failed write and 0 once everything is written.
    return 0;
}
