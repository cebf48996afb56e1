// The screen as a PNG without libpng, for builds that have none (the browser's and the node
// replay runner's): the rows go into the file uncompressed, in deflate's stored blocks. The
// picture is the same as libpng's; only the file is larger.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/session/screen_files/screen_files.h"
#include "platform/session/screen_files/screen_rows.h"

namespace garvok {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const Bytes& data) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
}

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void put_chunk(Bytes& out, std::string_view type, const Bytes& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typed_from = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_u32(out, crc32(out.data() + typed_from, out.size() - typed_from));
}

// A zlib stream of stored deflate blocks, each at most 65535 bytes.
Bytes stored_zlib(const Bytes& raw) {
    constexpr std::size_t kMostPerBlock = 65535;
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(kMostPerBlock, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    put_u32(out, adler32(raw));
    return out;
}

}  // namespace

std::error_code write_screen_png(const Display& display, const std::string& path) {
    const ScreenRows rows = screen_rgb_rows(display);
    const ScreenSize size = rows.size;

    // Each row: filter type 0 (none), then the pixels as R, G, B.
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(size.width);
    const auto height = static_cast<std::size_t>(size.height);
    Bytes raw;
    raw.reserve(height * (1 + row_bytes));
    for (std::size_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const auto row = rows.rgb.begin() + static_cast<std::ptrdiff_t>(y * row_bytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
    }

    Bytes header;
    put_u32(header, static_cast<std::uint32_t>(size.width));
    put_u32(header, static_cast<std::uint32_t>(size.height));
    // 8 bits a sample, RGB, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 2, 0, 0, 0});

    Bytes file_bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file_bytes, "IHDR", header);
    put_chunk(file_bytes, "IDAT", stored_zlib(raw));
    put_chunk(file_bytes, "IEND", {});

    return write_whole_file(path, std::string_view(reinterpret_cast<const char*>(file_bytes.data()),
                                                   file_bytes.size()));
}

}  // namespace garvok
