// The icon's PNG under node, for the browser build, which has no libpng: node's zlib compresses
// the rows (filter type 0 each) as libpng would, and node writes the file.

#include <emscripten/emscripten.h>

#include <cerrno>

#include "programs/garvok-icons/icon_png.h"

// 0 when written, else an errno value.
EM_JS(int, js_write_icon_png, (const char* path, const unsigned char* rgba, int size), {
    const fs = require('fs');
    const zlib = require('zlib');
    const crcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        }
        crcTable[n] = c >>> 0;
    }
    const crc32 = function(bytes) {
        let c = 0xFFFFFFFF;
        for (const byte of bytes) {
            c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
        }
        return (c ^ 0xFFFFFFFF) >>> 0;
    };
    const chunk = function(type, data) {
        const out = Buffer.alloc(12 + data.length);
        out.writeUInt32BE(data.length, 0);
        out.write(type, 4, 'latin1');
        data.copy(out, 8);
        out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
        return out;
    };
    const stride = size * 4;
    const raw = Buffer.alloc(size * (stride + 1));
    for (let y = 0; y < size; ++y) {
        raw[y * (stride + 1)] = 0;
        Buffer.from(HEAPU8.buffer, rgba + y * stride, stride).copy(raw, y * (stride + 1) + 1);
    }
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header.set([ 8, 6, 0, 0, 0 ], 8);  // 8 bits a sample, RGBA, deflate, no interlace
    const file = Buffer.concat([
        Buffer.from([ 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A ]), chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(raw, {level : 9})), chunk('IEND', Buffer.alloc(0))
    ]);
    try {
        fs.writeFileSync(UTF8ToString(path), file);
        return 0;
    } catch (error) {
        return error.errno ? Math.abs(error.errno) : 5;
    }
});

namespace garvok {

std::error_code write_icon_png(const IconImage& icon, const std::string& path) {
    const int error = js_write_icon_png(path.c_str(), icon.rgba.data(), icon.size);
    return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

}  // namespace garvok
