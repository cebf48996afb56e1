#pragma once

#include <optional>

#include "platform/machine/base/timing.h"

namespace garvok {

// When a real host (the window, the terminal) shows what the emulated screen changed. A frame's
// drawing calls come in a burst between two waits, and the wait that follows shows them, once
// for the whole frame: at once if a display refresh interval has passed since the last showing,
// else at the end of that interval, so a frame costs at most one showing per refresh and no call
// waits for one. Only drawing that goes on without a wait for longer than a refresh is shown in
// the midst of it.
class PresentSchedule {
public:
    explicit PresentSchedule(Nanoseconds interval) : interval_(interval) {}

    void set_interval(Nanoseconds interval) { interval_ = interval; }
    Nanoseconds interval() const { return interval_; }

    // The screen changed (or the host's picture needs drawing again).
    void mark_dirty() { dirty_ = true; }
    // The game drew at `now`: the picture needs showing, at the next wait.
    void drawn(Nanoseconds now) {
        if (!unshown_since_) {
            unshown_since_ = now;
        }
        dirty_ = true;
    }
    // Whether drawing has gone on without a wait for a refresh interval or longer, so that what
    // it drew so far is shown without waiting for the frame's end.
    bool drawing_overdue(Nanoseconds now) const {
        return unshown_since_ && now - *unshown_since_ >= interval_;
    }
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
        unshown_since_.reset();
        presented_ = true;
        last_ = now;
    }

private:
    Nanoseconds interval_;
    Nanoseconds last_ = 0;  // when the picture was last shown, once presented_
    bool presented_ = false;
    bool dirty_ = false;
    std::optional<Nanoseconds> unshown_since_;  // when the oldest drawing not shown was made
};

}  // namespace garvok
