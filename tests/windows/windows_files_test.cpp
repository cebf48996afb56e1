// The Windows programs as files: window programs (no console window of their own), each with
// the car as its icon at every size the icon file holds (the same pictures the Linux icons are
// drawn from) and the version information Explorer shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/car_icon/car_icon.h"

namespace garvok {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

unsigned little_endian(const std::string& bytes, std::size_t at, int length) {
    unsigned value = 0;
    for (int i = length - 1; i >= 0; --i) {
        value =
            (value << 8U) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// Text as the resources hold it, in UTF-16.
std::string utf16(const std::string& ascii) {
    std::string wide;
    for (const char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

struct IconEntry {
    int size = 0;
    std::string bitmap;  // the picture's bytes as the file holds them
};

std::vector<IconEntry> icon_entries(const std::string& ico) {
    std::vector<IconEntry> entries;
    if (ico.size() < 6 || little_endian(ico, 0, 2) != 0 || little_endian(ico, 2, 2) != 1) {
        return entries;
    }
    const unsigned count = little_endian(ico, 4, 2);
    for (unsigned index = 0; index < count; ++index) {
        const std::size_t at = 6 + 16 * index;
        const unsigned side = static_cast<unsigned char>(ico.at(at));
        const unsigned length = little_endian(ico, at + 8, 4);
        const unsigned offset = little_endian(ico, at + 12, 4);
        entries.push_back({side == 0 ? 256 : static_cast<int>(side), ico.substr(offset, length)});
    }
    return entries;
}

TEST(WindowsIcon, HoldsTheCarAtEverySizeAsTheLinuxIconsDrawIt) {
    const std::vector<IconEntry> entries = icon_entries(read_file(GARVOK_WINDOWS_ICON));
    std::vector<int> sizes;
    for (const IconEntry& entry : entries) {
        sizes.push_back(entry.size);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    for (const IconEntry& entry : entries) {
        SCOPED_TRACE(entry.size);
        const IconImage icon = render_car_icon(entry.size);
        const auto size = static_cast<std::size_t>(entry.size);
        ASSERT_EQ(little_endian(entry.bitmap, 0, 4), 40u);  // a bitmap's header
        ASSERT_EQ(little_endian(entry.bitmap, 8, 4), 2 * size);
        ASSERT_EQ(little_endian(entry.bitmap, 14, 2), 32u);
        const std::size_t mask_row = (size + 31) / 32 * 4;
        ASSERT_EQ(entry.bitmap.size(), 40 + size * size * 4 + mask_row * size);
        int wrong = 0;
        for (std::size_t y = 0; y < size; ++y) {
            // Bottom row first, blue, green, red, alpha; the mask's bit set where transparent.
            const std::size_t row = 40 + (size - 1 - y) * size * 4;
            const std::size_t mask = 40 + size * size * 4 + (size - 1 - y) * mask_row;
            for (std::size_t x = 0; x < size; ++x) {
                const std::uint8_t* rgba = &icon.rgba[(y * size + x) * 4];
                const auto pixel = [&](std::size_t channel) {
                    return static_cast<std::uint8_t>(entry.bitmap[row + x * 4 + channel]);
                };
                const bool masked = (static_cast<unsigned char>(entry.bitmap[mask + x / 8]) &
                                     (0x80U >> (x % 8))) != 0;
                if (pixel(0) != rgba[2] || pixel(1) != rgba[1] || pixel(2) != rgba[0] ||
                    pixel(3) != rgba[3] || masked != (rgba[3] == 0)) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

struct Program {
    const char* path;
    const char* description;
};

TEST(WindowsPrograms, AreWindowProgramsWithTheIconAndTheVersionInTheirResources) {
    const std::vector<IconEntry> entries = icon_entries(read_file(GARVOK_WINDOWS_ICON));
    ASSERT_FALSE(entries.empty());
    for (const Program& program :
         {Program{GARVOK_WINDOWS_EXECUTABLE, "Garvok, the game in a window"},
          Program{GARVOK_WINDOWS_REPLAY, "Garvok's replay runner"}}) {
        SCOPED_TRACE(program.path);
        const std::string exe = read_file(program.path);
        ASSERT_GT(exe.size(), 0x40u);
        ASSERT_EQ(exe.substr(0, 2), "MZ");
        const unsigned pe = little_endian(exe, 0x3C, 4);
        ASSERT_EQ(exe.substr(pe, 4), std::string("PE\0\0", 4));
        const std::size_t optional_header = pe + 24;
        EXPECT_EQ(little_endian(exe, optional_header, 2), 0x20Bu);  // 64-bit
        // The subsystem: 2, a window program; 3 would open a console window.
        EXPECT_EQ(little_endian(exe, optional_header + 68, 2), 2u);
        // No link time in the header: two builds of one commit are the same file.
        EXPECT_EQ(little_endian(exe, pe + 8, 4), 0u);
        for (const IconEntry& entry : entries) {
            EXPECT_NE(exe.find(entry.bitmap), std::string::npos) << entry.size << " px";
        }
        for (const std::string& text :
             {std::string("Garvok"), std::string(GARVOK_VERSION), std::string(program.description),
              std::string("Copyright (c) 2026 The Garvok developers")}) {
            EXPECT_NE(exe.find(utf16(text)), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace garvok
