#pragma once

#include <cstdint>
#include <span>

namespace garvok {

// What the desktop knows the window by: its name and its icon.

// Gives the window its icon: `size` x `size` pixels, 4 bytes each (red, green, blue, alpha),
// row by row. A window manager that takes no icon leaves the window as it was.
void set_window_icon(std::uint32_t window_id, std::span<const std::uint8_t> rgba, int size);

// Names the program to the desktop before the window opens: the X11 window class and the
// Wayland app id, which desktops match with the menu entry of the same name.
void set_desktop_id(const char* id);

}  // namespace garvok
