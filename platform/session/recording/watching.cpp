/*
 * Applies the player's keys to a watched recording and lets the host collect the results.
 * PlayerKeys sends a key to request while the recording drives, else to the game if the poll
 * allows; request changes the pace, sets flags or takes over. The host then asks the take_
 * methods, which tell it of each change once. status remembers what it showed, for status_changed
 * to compare.
 */
#include "platform/session/recording/watching.h"

namespace garvok {

MachineStart machine_start(const WatchedRecording* watched, Nanoseconds time_of_day,
                           bool monochrome) {
    if (watched != nullptr) {
        return {watched->time_of_day(), watched->monochrome()};
    }
    return {time_of_day, monochrome};
}

std::optional<Nanoseconds> Watching::wait_target(std::optional<Nanoseconds> deadline,
                                                 bool& stops) const {
    const std::optional<Nanoseconds> target = recording_.wait_deadline(deadline);
    const std::optional<Nanoseconds> stop = recording_.stop();
    // A wait with no end (the title waiting for a key) passes any stop.
    stops = stop && (!target || recording_.stops_before(*target));
    // With a deadline at 9 s, a key at 3 s and the stop at 5 s, this gives 3 s; once no key is
    // left it gives 5 s with `stops` set.
    return stops ? stop : target;
}

void Watching::PlayerKeys::key_down(const Keystroke& key) {
    if (watching_.driving()) {
        watching_.request(watch_request(key));
    } else if (game_may_take_) {
        game_.key_down(key);
    }
}

void Watching::request(WatchRequest request) {
    switch (request) {
        case WatchRequest::Stop: stop_requested_ = true; break;
        case WatchRequest::Pause:
            pace_.toggle_pause();
            pace_changed_ = true;
            break;
        // The step stands before the ||, which would skip it if a change were already pending; the
        // old flag is kept so that a refused step does not erase an earlier change.
        case WatchRequest::Faster: pace_changed_ = pace_.faster() || pace_changed_; break;
        case WatchRequest::Slower: pace_changed_ = pace_.slower() || pace_changed_; break;
        case WatchRequest::TakeOver: recording_.take_over(); break;
        case WatchRequest::None: break;
    }
}

bool Watching::take_pace_change() {
    const bool changed = pace_changed_;
    pace_changed_ = false;
    return changed;
}

bool Watching::take_stop_request() {
    const bool requested = stop_requested_ && !stopped_;
    stop_requested_ = false;
    return requested;
}

bool Watching::take_hand_over() {
    if (handed_over_ || stopped_ || recording_.driving()) {
        return false;
    }
    handed_over_ = true;
    // From here on the game plays at its own pace.
    pace_ = WatchPace{};
    pace_changed_ = false;
    return true;
}

std::string_view Watching::status(Nanoseconds now) {
    shown_second_ = now / kNanosecondsPerSecond;
    shown_factor_ = pace_.factor();
    shown_paused_ = pace_.paused();
    return status_.write(now, recording_.length(), pace_);
}

bool Watching::status_changed(Nanoseconds now) const {
    // shown_second_ starts at -1, so at time 0 or later a line not yet shown counts as changed.
    return now / kNanosecondsPerSecond != shown_second_ || pace_.factor() != shown_factor_ ||
           pace_.paused() != shown_paused_;
}

Nanoseconds Watching::next_status_change(Nanoseconds now) const {
    // Strictly after `now`, even on a whole second: 2.0 s and 2.4 s both give 3 s.
    return (now / kNanosecondsPerSecond + 1) * kNanosecondsPerSecond;
}

}  // namespace garvok
