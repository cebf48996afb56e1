#pragma once

#include <string>
#include <string_view>
#include <system_error>

#include "platform/machine/screen/display.h"

namespace garvok {

// The screen as a PNG: 320 x 200 in graphics mode, 8 x 8 pixels a cell in text mode (320 x 200
// or 640 x 200), in the PC colours, without the border. Returns the system's reason when the
// file cannot be written to the end and closed, or nothing.
std::error_code write_screen_png(const Display& display, const std::string& path);

// The screen as text. Graphics mode: 200 lines of 320 digits, the pixel values. Text mode: 25
// lines of exactly 40 or 80 characters (code page 437 shown as Unicode in UTF-8, trailing blanks
// kept), then 25 lines of two lower-case hex digits a cell, foreground then background.
std::string screen_dump(const Display& display);
std::error_code write_screen_dump(const Display& display, const std::string& path);

// Writes the bytes as the whole file; the system's reason when they cannot all be written and
// the file closed, or nothing.
std::error_code write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace garvok
