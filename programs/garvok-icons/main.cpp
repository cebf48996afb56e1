// garvok-icons OUTDIR SIZE...: renders the program's icon at each size into
// OUTDIR/NxN/apps/ICON_NAME.png, and as scalable vector graphics into
// OUTDIR/scalable/apps/ICON_NAME.svg, the layout of the desktop's icon theme. Run by the build;
// its pictures are installed with the game.
// garvok-icons --page OUTDIR: the browser page's icons for its manifest, OUTDIR/icon-192.png,
// icon-512.png and icon-maskable-512.png.
// garvok-icons --ico FILE SIZE...: the Windows programs' icon, one .ico file with the car at each
// size (up to 256 px), for their resources.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "programs/car_icon/car_icon.h"
#include "programs/car_icon/car_icon_svg.h"
#include "programs/garvok-icons/icon_ico.h"
#include "programs/garvok-icons/icon_png.h"
#include "programs/program_start/program_start.h"

namespace {

int report_failure(const std::filesystem::path& path, std::error_code error) {
    std::fprintf(stderr, "garvok-icons: cannot write %s: %s\n", path.c_str(),
                 error.message().c_str());
    return 1;
}

// The page's icons: the car as on the desktop at the two sizes browsers ask for, and one that
// the system may cut to its own shape.
int write_page_icons(const std::filesystem::path& folder) {
    struct PageIcon {
        const char* name;
        garvok::IconImage (*render)(int);
        int size;
    };
    const PageIcon icons[] = {
        {"icon-192.png", garvok::render_car_icon, 192},
        {"icon-512.png", garvok::render_car_icon, 512},
        {"icon-maskable-512.png", garvok::render_maskable_car_icon, 512},
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const PageIcon& icon : icons) {
        const std::filesystem::path path = folder / icon.name;
        if (!error) {
            error = garvok::write_icon_png(icon.render(icon.size), path.string());
        }
        if (error) {
            return report_failure(path, error);
        }
    }
    return 0;
}

// The sizes from argv[first] on, or none when one is not a size from 1 to `largest`.
std::optional<std::vector<int>> icon_sizes(int argc, char** argv, int first, int largest) {
    std::vector<int> sizes;
    for (int argument = first; argument < argc; ++argument) {
        const int size = std::atoi(argv[argument]);
        if (size < 1 || size > largest) {
            std::fprintf(stderr, "garvok-icons: not an icon size: %s\n", argv[argument]);
            return std::nullopt;
        }
        sizes.push_back(size);
    }
    return sizes;
}

int write_windows_icon(int argc, char** argv) {
    constexpr int kLargestWindowsIcon = 256;
    const std::optional<std::vector<int>> sizes = icon_sizes(argc, argv, 3, kLargestWindowsIcon);
    if (!sizes) {
        return 2;
    }
    std::vector<garvok::IconImage> icons;
    for (const int size : *sizes) {
        icons.push_back(garvok::render_car_icon(size));
    }
    if (const std::error_code error = garvok::write_icon_ico(icons, argv[2])) {
        return report_failure(argv[2], error);
    }
    return 0;
}

int run(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--page") {
        return write_page_icons(argv[2]);
    }
    if (argc >= 4 && std::string(argv[1]) == "--ico") {
        return write_windows_icon(argc, argv);
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: garvok-icons OUTDIR SIZE... | garvok-icons --page OUTDIR | "
                     "garvok-icons --ico FILE SIZE...\n");
        return 2;
    }
    for (int argument = 2; argument < argc; ++argument) {
        const int size = std::atoi(argv[argument]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "garvok-icons: not an icon size: %s\n", argv[argument]);
            return 2;
        }
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path path = folder / (std::string(GARVOK_APP_ID) + ".png");
        if (!error) {
            error = garvok::write_icon_png(garvok::render_car_icon(size), path.string());
        }
        if (error) {
            return report_failure(path, error);
        }
    }
    const std::filesystem::path svg = std::filesystem::path(argv[1]) / "scalable" / "apps" /
                                      (std::string(GARVOK_APP_ID) + ".svg");
    if (const std::error_code error = garvok::write_car_icon_svg(svg)) {
        return report_failure(svg, error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    garvok::ProgramArguments arguments = garvok::start_program("garvok-icons", argc, argv);
    return garvok::end_program(garvok::run_program(
        "garvok-icons", [&] { return run(arguments.count(), arguments.values()); }));
}
