/*
 * Walks a script's events with one index, next_, which rests on a key event or at the end. The
 * constructor and deliver_keys restore that through skip_to_next_key, and wait_deadline and
 * driving rely on it. A take-over halts the walk and hides the stop line.
 */
#include "platform/session/recording/watched_recording.h"

#include <algorithm>
#include <utility>

namespace garvok {

WatchedRecording::WatchedRecording(ReplayScript script) : script_(std::move(script)) {
    const ReplayEvents& events = script_.events;
    if (script_.has_stop_line) {
        length_ = script_.stop;
    } else {
        // Events of every kind count here, not just keys: a last key at 2 s and a last event at 3
        // s give 3 s.
        for (std::size_t i = 0; i < events.size(); ++i) {
            length_ = std::max(length_, events[i].at);
        }
    }
    skip_to_next_key();
}

void WatchedRecording::skip_to_next_key() {
    const ReplayEvents& events = script_.events;
    while (next_ < events.size() && events[next_].kind != ReplayEvent::Kind::Key) {
        ++next_;
    }
}

bool WatchedRecording::driving() const {
    if (taken_over_) {
        return false;
    }
    return script_.has_stop_line || next_ < script_.events.size();
}

std::optional<Nanoseconds> WatchedRecording::wait_deadline(
    std::optional<Nanoseconds> deadline) const {
    if (taken_over_ || next_ >= script_.events.size()) {
        return deadline;
    }
    const Nanoseconds key_at = script_.events[next_].at;
    return deadline ? std::min(*deadline, key_at) : key_at;
}

void WatchedRecording::deliver_keys(Nanoseconds now, InputSink& sink) {
    const ReplayEvents& events = script_.events;
    // The take-over is looked at before each event, not each key, so one event's keys reach the
    // sink together.
    while (!taken_over_ && next_ < events.size() && events[next_].at <= now) {
        for (const Keystroke& key : events[next_].keys) {
            sink.key_down(key);
        }
        ++next_;
        skip_to_next_key();
    }
}

std::optional<Nanoseconds> WatchedRecording::stop() const {
    if (taken_over_ || !script_.has_stop_line) {
        return std::nullopt;
    }
    return script_.stop;
}

bool WatchedRecording::stops_before(Nanoseconds target) const {
    const std::optional<Nanoseconds> at = stop();
    // A wait to exactly the stop's time does not pass it: with the stop at 5 s, a target of 5 s
    // gives false.
    return at && target > *at;
}

}  // namespace garvok
