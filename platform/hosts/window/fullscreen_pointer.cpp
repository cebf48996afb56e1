#include "platform/hosts/window/fullscreen_pointer.h"

namespace garvok {

void FullscreenPointer::set_fullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) {
        return;
    }
    fullscreen_ = fullscreen;
    // Gone into fullscreen, the pointer goes at once; the mouse's moves from then on show it.
    moved_at_.reset();
}

void FullscreenPointer::moved(Nanoseconds now) {
    if (fullscreen_) {
        moved_at_ = now;
    }
}

bool FullscreenPointer::shown(Nanoseconds now) const {
    return !fullscreen_ || (moved_at_ && now < *moved_at_ + kRest);
}

std::optional<Nanoseconds> FullscreenPointer::next_change(Nanoseconds now) const {
    if (shown(now) && fullscreen_) {
        return *moved_at_ + kRest;
    }
    return std::nullopt;
}

}  // namespace garvok
