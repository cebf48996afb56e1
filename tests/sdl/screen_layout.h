#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/sdl/x_session.h"

namespace garvok {

// A window's place on its X server's screen: its own rectangle in the screen's pixels, and the
// frame its window manager put around it (none without one).
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int frame_top = 0;
    int frame_left = 0;
    int frame_bottom = 0;
    int frame_right = 0;
    bool operator==(const WindowPlace&) const = default;
};

std::string to_string(const WindowPlace& place);

// Where the window is now; none if the server cannot say.
std::optional<WindowPlace> place_of(const XServer& x, std::uint64_t window);

// Waits up to `timeout` for the window's place to satisfy `settled`, and returns the last place
// seen.
std::optional<WindowPlace> place_once(const XServer& x, std::uint64_t window,
                                      const std::function<bool(const WindowPlace&)>& settled,
                                      std::chrono::milliseconds timeout);

// What is wrong with a window, framed, that should lie centred on a screen of this size (to a
// pixel, as halves round); empty when nothing is.
std::string off_centre(const WindowPlace& place, int screen_width, int screen_height);

// Whether the mouse pointer can be seen where it is now: the server's current cursor image
// (XFixes) has a pixel that is not wholly transparent. None if the server cannot say.
std::optional<bool> pointer_visible(const XServer& x);

// openbox on the server, once it has said it runs there; none if it could not start.
std::unique_ptr<ChildProcess> start_openbox(const XServer& x);

}  // namespace garvok
