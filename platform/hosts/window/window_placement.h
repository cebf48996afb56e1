#pragma once

#include <SDL_video.h>

#include <chrono>

#include "platform/hosts/window/letterbox.h"
#include "platform/hosts/window/window_manager.h"

namespace garvok {

// The window's place on the screen: its first size, the largest whole factor of 320 x 240 whose
// window fits the screen's usable part in the window manager's frame, centred there; and
// fullscreen on and off. Where a window manager makes windows fullscreen it is asked to; without
// one (an X server started bare) the window covers the screen itself, borderless at its corner,
// and goes back to its size and place after.
class WindowPlacement {
public:
    // The longest the window manager is waited for to tell the frame it will give the window.
    static constexpr std::chrono::milliseconds kFrameAnswerTime{500};

    // Sizes and places `window`, not shown yet, at the largest factor up to `largest_scale`
    // that fits; fullscreen from the start when asked.
    void place(SDL_Window* window, int largest_scale, bool fullscreen);

    // The whole factor of the window's first size.
    int scale() const { return scale_; }

    void toggle_fullscreen();
    // Whether the window is fullscreen: covering the screen itself, or made so by the window
    // manager (at the program's request or the player's).
    bool fullscreen() const;

private:
    void enter_fullscreen(const WindowManager& manager);
    void cover_screen();
    void uncover_screen();

    SDL_Window* window_ = nullptr;
    int scale_ = 1;
    bool covering_ = false;  // fullscreen without a window manager's help
    PixelRect windowed_;     // the window's own rectangle before it covered the screen
};

}  // namespace garvok
