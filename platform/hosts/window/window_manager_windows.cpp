#include <SDL.h>

#include "platform/hosts/window/window_manager.h"

namespace garvok {

// Windows frames, places and fullscreens every window itself, and knows a window's frame
// before it is shown.
WindowManager window_manager_of(SDL_Window*) {
    return {true, true, true};
}

// SDL asks the system for the frame it gives a window of the window's style; nothing to wait
// for.
std::optional<WindowFrame> estimated_frame(SDL_Window* window, std::chrono::milliseconds) {
    WindowFrame frame;
    if (window == nullptr || SDL_GetWindowBordersSize(window, &frame.top, &frame.left,
                                                      &frame.bottom, &frame.right) != 0) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace garvok
