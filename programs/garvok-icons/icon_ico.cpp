#include "programs/garvok-icons/icon_ico.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace garvok {

namespace {

void put_16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
    out.push_back(static_cast<std::uint8_t>((value >> 8U) & 0xFFU));
}

void put_32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_16(out, value & 0xFFFFU);
    put_16(out, value >> 16U);
}

// One picture as the icon file holds it: a bitmap header whose height counts the picture and
// its mask, the pixels bottom row first in blue, green, red, alpha, then the mask (a set bit:
// transparent), each mask row padded to 32 bits.
std::vector<std::uint8_t> icon_bitmap(const IconImage& icon) {
    const auto size = static_cast<std::uint32_t>(icon.size);
    const std::uint32_t mask_row = (size + 31U) / 32U * 4U;
    std::vector<std::uint8_t> out;
    put_32(out, 40);        // the header's size
    put_32(out, size);      // width
    put_32(out, size * 2);  // height, with the mask
    put_16(out, 1);         // planes
    put_16(out, 32);        // bits a pixel
    put_32(out, 0);         // not compressed
    put_32(out, size * size * 4 + mask_row * size);
    for (int unused = 0; unused < 4; ++unused) {
        put_32(out, 0);  // resolution and palette: none
    }
    for (int y = icon.size - 1; y >= 0; --y) {
        for (int x = 0; x < icon.size; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
            out.push_back(icon.rgba[at + 2]);
            out.push_back(icon.rgba[at + 1]);
            out.push_back(icon.rgba[at]);
            out.push_back(icon.rgba[at + 3]);
        }
    }
    for (int y = icon.size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < icon.size; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
            if (icon.rgba[at + 3] == 0) {
                row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

std::error_code write_icon_ico(const std::vector<IconImage>& icons, const std::string& path) {
    std::vector<std::uint8_t> out;
    put_16(out, 0);  // reserved
    put_16(out, 1);  // an icon, not a cursor
    put_16(out, static_cast<unsigned>(icons.size()));
    std::vector<std::vector<std::uint8_t>> bitmaps;
    for (const IconImage& icon : icons) {
        bitmaps.push_back(icon_bitmap(icon));
    }
    auto offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
    for (std::size_t index = 0; index < icons.size(); ++index) {
        // 256 is written as 0.
        const auto side = static_cast<std::uint8_t>(icons[index].size & 0xFF);
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put_16(out, 1);    // planes
        put_16(out, 32);   // bits a pixel
        put_32(out, static_cast<std::uint32_t>(bitmaps[index].size()));
        put_32(out, offset);
        offset += static_cast<std::uint32_t>(bitmaps[index].size());
    }
    for (const std::vector<std::uint8_t>& bitmap : bitmaps) {
        out.insert(out.end(), bitmap.begin(), bitmap.end());
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return {errno, std::generic_category()};
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const int write_error = errno;
    if (std::fclose(file) != 0 || !written) {
        return {written ? errno : write_error, std::generic_category()};
    }
    return {};
}

}  // namespace garvok
