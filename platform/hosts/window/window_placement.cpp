#include "platform/hosts/window/window_placement.h"

#include <SDL.h>

#include <algorithm>

namespace garvok {

namespace {

// Where the window manager does not tell its frame beforehand (Wayland's compositors, a few X
// window managers), room is left for a title bar and edges. SDL does not know a Wayland
// screen's panels either, so the room above is enough for a panel too.
constexpr WindowFrame kFrameAllowance{64, 4, 4, 4};

// Without the screen's size the window starts at a size that fits a 1024 x 768 screen.
constexpr int kScaleOnAnUnknownScreen = 3;

int display_of(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 ? display : 0;
}

WindowFrame expected_frame(SDL_Window* window, const WindowManager& manager) {
    if (!manager.present) {
        return {};
    }
    if (manager.estimates_frames) {
        if (const auto frame = estimated_frame(window, WindowPlacement::kFrameAnswerTime)) {
            return *frame;
        }
    }
    return kFrameAllowance;
}

}  // namespace

void WindowPlacement::place(SDL_Window* window, int largest_scale, bool fullscreen) {
    window_ = window;
    const WindowManager manager = window_manager_of(window_);
    const int display = display_of(window_);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 &&
        SDL_GetDisplayBounds(display, &usable) != 0) {
        usable = {0, 0, 0, 0};
    }
    const PixelRect area{usable.x, usable.y, usable.w, usable.h};
    const WindowFrame frame = expected_frame(window_, manager);
    scale_ = area.width > 0 ? fitting_scale(largest_scale, area, frame)
                            : std::min(largest_scale, kScaleOnAnUnknownScreen);
    windowed_ = centred_window(kWindowUnitWidth * scale_, kWindowUnitHeight * scale_, area, frame);
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    if (area.width > 0) {
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    if (fullscreen) {
        enter_fullscreen(manager);
    }
}

void WindowPlacement::toggle_fullscreen() {
    if (covering_) {
        uncover_screen();
    } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
    } else {
        enter_fullscreen(window_manager_of(window_));
    }
}

bool WindowPlacement::fullscreen() const {
    return covering_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowPlacement::enter_fullscreen(const WindowManager& manager) {
    if (manager.shows_fullscreen) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        cover_screen();
    }
}

void WindowPlacement::cover_screen() {
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(display_of(window_), &screen) != 0) {
        return;
    }
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) == 0) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
    }
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    SDL_RaiseWindow(window_);
    covering_ = true;
}

void WindowPlacement::uncover_screen() {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    covering_ = false;
}

}  // namespace garvok
