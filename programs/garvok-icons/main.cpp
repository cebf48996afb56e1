// garvok-icons OUTDIR SIZE...: renders the program's icon at each size into
// OUTDIR/NxN/apps/ICON_NAME.png, the layout of the desktop's icon theme. Run by the build; its
// pictures are installed with the game.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "programs/car_icon/car_icon.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool write_rgba_png(const garvok::IconImage& icon, const std::filesystem::path& path) {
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
    const auto size = static_cast<png_uint_32>(icon.size);
    png_init_io(png, file.get());
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < size; ++y) {
        png_write_row(png, &icon.rgba[y * size * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: garvok-icons OUTDIR SIZE...\n");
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
        if (error || !write_rgba_png(garvok::render_car_icon(size), path)) {
            std::fprintf(stderr, "garvok-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
