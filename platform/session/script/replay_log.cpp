/*
 * Formats the event log's lines and holds each sound back until the logged time reaches its start.
 * SoundLog::queued adds to a small pending array, log_started_by logs and removes the sounds that
 * are due, and stopped removes those the cut came too early for. Sound lines go out through
 * ReplayLog::line, where StreamReplayLog puts the time from log_time in front.
 */
#include "platform/session/script/replay_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

namespace garvok {

LogTime log_time(Nanoseconds at) {
    // Adding half a microsecond before the division rounds to the nearest: 940726499 ns gives
    // "940.726" and 940726500 ns gives "940.727".
    const Nanoseconds microseconds = (at + 500) / 1000;
    LogTime time;
    const int length = std::snprintf(time.text.data(), time.text.size(), "%lld.%03lld",
                                     static_cast<long long>(microseconds / 1000),
                                     static_cast<long long>(microseconds % 1000));
    time.length = static_cast<std::size_t>(length);
    return time;
}

void StreamReplayLog::line(Nanoseconds at, std::string_view text) {
    const LogTime time = log_time(at);
    if (std::fprintf(stream_, "%.*s %.*s\n", static_cast<int>(time.length), time.text.data(),
                     static_cast<int>(text.size()), text.data()) < 0 &&
        error_ == 0) {
        error_ = errno;
    }
}

void SoundLog::queued(const Sound& sound, Nanoseconds now) {
    // Logging everything, whatever its start, empties the array, so the append below stays within
    // it.
    if (pending_count_ == kPendingSounds) {
        // cannot happen in the game: at most two are ahead
        log_started_by(std::numeric_limits<Nanoseconds>::max());
    }
    // A sound queued to start at once starts at the moment it was queued: the clock's whole
    // cycles may lie a fraction of a cycle before it.
    pending_[pending_count_++] = {sound, std::max(now, cycles_to_ns_ceil(sound.start))};
    log_started_by(now);
}

void SoundLog::stopped(Cycles at) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_count_; ++i) {
        // Only sounds that began before the cut stay pending; one starting exactly at `at` is
        // dropped.
        if (pending_[i].sound.start < at) {
            pending_[kept++] = pending_[i];
        }
    }
    pending_count_ = kept;
}

void SoundLog::log_started_by(Nanoseconds time) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pending_count_; ++i) {
        const Sound& sound = pending_[i].sound;
        const Nanoseconds start = pending_[i].starts;
        if (start > time) {
            // `kept` never passes `i`, so the array is compacted in place and the queued order
            // stays.
            pending_[kept++] = pending_[i];
            continue;
        }
        // Without a log a started sound is still dropped, so it does not go on taking up a place.
        if (log_ == nullptr) {
            continue;
        }
        const std::int64_t periods = (sound.end - sound.start) / kPeriodCycles;
        std::array<char, 48> text{};
        const int length = sound.rest
                               ? std::snprintf(text.data(), text.size(), "rest %lld",
                                               static_cast<long long>(periods))
                               : std::snprintf(text.data(), text.size(), "tone %d %lld",
                                               sound.frequency, static_cast<long long>(periods));
        log_->line(start, std::string_view(text.data(), static_cast<std::size_t>(length)));
    }
    pending_count_ = kept;
}

std::string_view exit_line(int status, std::span<char> text) {
    const int length = std::snprintf(text.data(), text.size(), "exit %d", status);
    // snprintf returns the length of the uncut text, so the view is capped: in 8 bytes "exit 1234"
    // gives "exit 12". `text` must hold at least one byte, since size() - 1 would wrap around for
    // none.
    return {text.data(), std::min(static_cast<std::size_t>(std::max(length, 0)), text.size() - 1)};
}

std::string_view service_error_line(int number, std::string_view message, std::span<char> text) {
    const int length = std::snprintf(text.data(), text.size(), "error %d %.*s", number,
                                     static_cast<int>(message.size()), message.data());
    return {text.data(), std::min(static_cast<std::size_t>(std::max(length, 0)), text.size() - 1)};
}

}  // namespace garvok
