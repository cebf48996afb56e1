#pragma once

#include <SDL_video.h>

#include <chrono>
#include <optional>

#include "platform/hosts/window/window_fit.h"

namespace garvok {

// What the window manager of the window's screen does, as far as placing the window goes. An X
// server started bare (a kiosk, an arcade cabinet started with xinit) has none: nobody frames,
// places or fullscreens the window but the game itself.
struct WindowManager {
    bool present = false;           // one runs, and says so as window managers do (EWMH)
    bool shows_fullscreen = false;  // it makes a window fullscreen when asked
    bool estimates_frames = false;  // it tells a window's frame before the window is shown
};

// Asked of the X server when the window is on one. Elsewhere (Wayland) a compositor always
// frames and fullscreens windows, and tells nothing beforehand.
WindowManager window_manager_of(SDL_Window* window);

// Asks the window manager for the frame it will give the window, which is not shown yet, and
// waits up to `timeout` for the answer. Once it has come, SDL has seen it too (it places the
// window by its frame).
std::optional<WindowFrame> estimated_frame(SDL_Window* window, std::chrono::milliseconds timeout);

}  // namespace garvok
