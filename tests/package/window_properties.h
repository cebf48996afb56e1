#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace garvok::test {

// What a desktop reads from a window to match it with its menu entry and show its icon.
struct WindowIdentity {
    std::string instance;  // WM_CLASS, first part
    std::string klass;     // WM_CLASS, second part
    // _NET_WM_ICON: width, height, then width x height pixels of 0xAARRGGBB.
    std::vector<std::uint32_t> icon;
};

// Read from the X server on `display`; empty parts where the window has none.
WindowIdentity window_identity(const std::string& display, std::uint64_t window);

}  // namespace garvok::test
