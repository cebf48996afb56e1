/*
 * Turns the screen into plain text and writes bytes out as a whole file. screen_dump picks the
 * graphics or the text form by the display's mode and builds it all in memory; write_screen_dump
 * passes that string to write_whole_file, which reports a failure to open, write or close.
 */
#include <cerrno>
#include <cstdio>

#include "platform/machine/base/named_file.h"
#include "platform/machine/base/utf8.h"
#include "platform/machine/screen/charset.h"
#include "platform/session/screen_files/screen_files.h"

namespace garvok {

namespace {

void dump_graphics(const Display& display, std::string& out) {
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            // One character a pixel: value 3 becomes '3', and the sum gives a digit only for
            // values 0 to 9.
            out += static_cast<char>('0' + display.pixel(x, y));
        }
        out += '\n';
    }
}

void dump_text(const Display& display, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= display.columns(); ++column) {
            append_utf8(out, cp437_to_unicode(display.cell(row, column).character));
        }
        out += '\n';
    }
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= display.columns(); ++column) {
            const TextCell& cell = display.cell(row, column);
            // The mask keeps the index within the 16 digits: foreground 14 on background 1 gives
            // "e1".
            out += kHex[cell.foreground & 15];
            out += kHex[cell.background & 15];
        }
        out += '\n';
    }
}

}  // namespace

std::string screen_dump(const Display& display) {
    std::string out;
    if (display.in_graphics_mode()) {
        dump_graphics(display, out);
    } else {
        dump_text(display, out);
    }
    return out;
}

std::error_code write_whole_file(const std::string& path, std::string_view bytes) {
    std::FILE* file = open_named_file(path, "wb");
    if (file == nullptr) {
        return {errno, std::generic_category()};
    }
    // The buffered part of a short write fails only when the file is closed.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose may change errno, so the reason for a short write is saved first, and it wins even
    // when closing fails too.
    const int write_error = errno;
    if (std::fclose(file) != 0 || !written) {
        return {written ? errno : write_error, std::generic_category()};
    }
    return {};
}

std::error_code write_screen_dump(const Display& display, const std::string& path) {
    return write_whole_file(path, screen_dump(display));
}

}  // namespace garvok
