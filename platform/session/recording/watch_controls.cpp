/*
 * Turns the player's keys into requests on a watched recording, steps its speed and writes its
 * status line. While the recording drives, Watching puts a key through watch_request and applies
 * the answer to its WatchPace, which WatchStatus::write reads. The text goes into buffers of fixed
 * size, cut short if it does not fit.
 */
#include "platform/session/recording/watch_controls.h"

#include <algorithm>
#include <cstdio>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

WatchRequest watch_request(const Keystroke& key) {
    if (key.kind == Keystroke::Kind::Character) {
        switch (key.code) {
            case pc_key::kEsc: return WatchRequest::Stop;
            case pc_key::kSpace: return WatchRequest::Pause;
            case pc_key::kEnter: return WatchRequest::TakeOver;
            default: return WatchRequest::None;
        }
    }
    if (key.kind == Keystroke::Kind::Extended) {
        switch (key.code) {
            case pc_key::kRight: return WatchRequest::Faster;
            case pc_key::kLeft: return WatchRequest::Slower;
            default: return WatchRequest::None;
        }
    }
    return WatchRequest::None;
}

bool WatchPace::faster() {
    if (factor_ == kFastest) {
        return false;
    }
    factor_ *= 2;
    return true;
}

bool WatchPace::slower() {
    // Halving 1 would give 0, which no doubling could raise again; stopping here keeps the factor
    // at 1, 2, 4 or 8, so faster() can test its limit by equality.
    if (factor_ == 1) {
        return false;
    }
    factor_ /= 2;
    return true;
}

std::size_t write_minutes_seconds(Nanoseconds time, char* out, std::size_t size) {
    const long long seconds = std::max<Nanoseconds>(time, 0) / kNanosecondsPerSecond;
    const int length = std::snprintf(out, size, "%lld:%02lld", seconds / 60, seconds % 60);
    // snprintf returns the length the whole text needed, or a negative number on failure, so the
    // count is held to what fits. `size` must be at least 1, or size - 1 wraps around.
    return std::min(static_cast<std::size_t>(std::max(length, 0)), size - 1);
}

std::string_view WatchStatus::write(Nanoseconds now, Nanoseconds length, const WatchPace& pace) {
    std::array<char, 24> at{};
    std::array<char, 24> total{};
    write_minutes_seconds(now, at.data(), at.size());
    write_minutes_seconds(length, total.data(), total.size());
    const int written = pace.paused()
                            ? std::snprintf(text_.data(), text_.size(), "Watching %s / %s, paused",
                                            at.data(), total.data())
                            : std::snprintf(text_.data(), text_.size(), "Watching %s / %s at %dx",
                                            at.data(), total.data(), pace.factor());
    const auto shown = std::min(static_cast<std::size_t>(std::max(written, 0)), text_.size() - 1);
    // The view points into text_, so the next write changes what it shows.
    return {text_.data(), shown};
}

}  // namespace garvok
