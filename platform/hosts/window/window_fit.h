#pragma once

#include "platform/hosts/window/letterbox.h"

namespace garvok {

// The window at whole factor N is N times 320 x 240: the picture's 4:3 with nothing around it.
constexpr int kWindowUnitWidth = 320;
constexpr int kWindowUnitHeight = 240;

// The frame a window manager puts around the window (title bar and edges), in pixels.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    constexpr bool operator==(const WindowFrame&) const = default;
};

// The largest whole factor from 1 to `largest` whose window, in its frame, fits `area` (the
// screen's usable part); 1 when none does.
int fitting_scale(int largest, const PixelRect& area, const WindowFrame& frame);

// The window's own rectangle (inside its frame) for a window of this size whose frame is centred
// in `area`. Where the frame is larger than the area, its top and left edges stay in it, so that
// the title bar can still be reached.
PixelRect centred_window(int width, int height, const PixelRect& area, const WindowFrame& frame);

}  // namespace garvok
