#include "platform/hosts/window/desktop_identity.h"

#include <SDL.h>

namespace garvok {

void set_window_icon(std::uint32_t window_id, std::span<const std::uint8_t> rgba, int size) {
    SDL_Window* window = SDL_GetWindowFromID(window_id);
    if (window == nullptr || rgba.size() < static_cast<std::size_t>(size * size) * 4) {
        return;
    }
    // SDL copies the pixels into the window's icon; the surface only borrows them meanwhile.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(rgba.data()), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) {
        return;
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void set_desktop_id(const char* id) {
    // SDL reads these when it opens the video subsystem, for X11's WM_CLASS and Wayland's app id.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", id, 1);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", id, 1);
}

}  // namespace garvok
