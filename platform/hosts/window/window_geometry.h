#pragma once

#include <SDL_video.h>

namespace garvok {

// The window's size as the windowing system has it, which SDL does not always know: on X11,
// without a window manager nobody carries out a change of mode, and SDL takes the window for
// the size it asked for. Asked of libX11 as SDL loaded it, when SDL drives X11 (one file per
// system); Windows carries out every change itself, and SDL's own size holds there.
class WindowGeometry {
public:
    // Made once SDL's video has started.
    WindowGeometry();
    ~WindowGeometry();
    WindowGeometry(const WindowGeometry&) = delete;
    WindowGeometry& operator=(const WindowGeometry&) = delete;

    // The size, when the system tells one.
    bool size(SDL_Window* window, int& width, int& height) const;

private:
    void* x11_library_ = nullptr;       // libX11 as SDL loaded it, when SDL drives X11
    void* x11_get_geometry_ = nullptr;  // its XGetGeometry
};

}  // namespace garvok
