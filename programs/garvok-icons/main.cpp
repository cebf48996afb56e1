// garvok-icons OUTDIR SIZE...: renders the program's icon at each size into
// OUTDIR/NxN/apps/ICON_NAME.png, and as scalable vector graphics into
// OUTDIR/scalable/apps/ICON_NAME.svg, the layout of the desktop's icon theme. Run by the build;
// its pictures are installed with the game.
// garvok-icons --page OUTDIR: the browser page's icons for its manifest, OUTDIR/icon-192.png,
// icon-512.png and icon-maskable-512.png.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "programs/car_icon/car_icon.h"
#include "programs/car_icon/car_icon_svg.h"
#include "programs/garvok-icons/icon_png.h"
#include "programs/process_start/process_start.h"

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

int run(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--page") {
        return write_page_icons(argv[2]);
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: garvok-icons OUTDIR SIZE... | garvok-icons --page OUTDIR\n");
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
    garvok::set_up_process();
    return garvok::run_program("garvok-icons", [&] { return run(argc, argv); });
}
