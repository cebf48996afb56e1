#pragma once

#include <optional>

#include "platform/machine/base/timing.h"

namespace garvok {

// When a real host (the window, the terminal) shows what the emulated screen changed. A change
// is shown at once if a display refresh interval has passed since the last showing, else at the
// end of that interval, so a burst of drawing calls costs at most one showing per refresh and no
// call waits for one.
class PresentSchedule {
public:
    explicit PresentSchedule(Nanoseconds interval) : interval_(interval) {}

    void set_interval(Nanoseconds interval) { interval_ = interval; }
    Nanoseconds interval() const { return interval_; }

    // The screen changed (or the host's picture needs drawing again).
    void mark_dirty() { dirty_ = true; }
    bool dirty() const { return dirty_; }

    // Whether a pending change may be shown now.
    bool due(Nanoseconds now) const { return dirty_ && (!presented_ || now - last_ >= interval_); }

    // When the pending change may be shown; none when nothing is pending.
    std::optional<Nanoseconds> next_present() const {
        if (!dirty_) {
            return std::nullopt;
        }
        return presented_ ? last_ + interval_ : Nanoseconds{0};
    }

    // A pending change may be shown at once, whenever the picture was last shown: for a clock
    // that has just stopped (a watched recording paused), which would never reach the interval.
    void show_at_once() { presented_ = false; }

    // The picture was shown at `now`.
    void presented(Nanoseconds now) {
        dirty_ = false;
        presented_ = true;
        last_ = now;
    }

private:
    Nanoseconds interval_;
    Nanoseconds last_ = 0;  // when the picture was last shown, once presented_
    bool presented_ = false;
    bool dirty_ = false;
};

}  // namespace garvok
