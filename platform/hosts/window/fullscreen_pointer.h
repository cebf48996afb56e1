#pragma once

#include <optional>

#include "platform/machine/base/timing.h"

namespace garvok {

// The mouse pointer over the game. In fullscreen nothing is there to point at, so it is hidden;
// moving the mouse shows it again (the player may be reaching for another screen), and once the
// mouse has rested for kRest it is hidden again. In a window it is always shown. Pure: the host
// tells it the window's state and the mouse's moves on its steady clock, and shows or hides the
// pointer as shown() says.
class FullscreenPointer {
public:
    // Long enough to aim at something after a move, short enough not to linger over the game.
    static constexpr Nanoseconds kRest = 2 * kNanosecondsPerSecond;

    // Whether the window covers the screen, told at every change and whenever it may have
    // changed (it changes nothing when it is the same).
    void set_fullscreen(bool fullscreen);
    void moved(Nanoseconds now);

    // Whether the pointer is to be seen at `now`.
    bool shown(Nanoseconds now) const;
    // When shown() next changes by itself (the mouse at rest long enough), if it will.
    std::optional<Nanoseconds> next_change(Nanoseconds now) const;

private:
    bool fullscreen_ = false;
    std::optional<Nanoseconds> moved_at_;  // the last move while in fullscreen
};

}  // namespace garvok
