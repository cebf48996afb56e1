#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include "platform/machine/host.h"

namespace garvok {

// A time of the event log: milliseconds with three decimals, rounded to the microsecond, as in
// "812.000 key space". Fixed size, so logging allocates nothing.
struct LogTime {
    std::array<char, 24> text{};
    std::size_t length = 0;
    std::string_view view() const { return {text.data(), length}; }
};
LogTime log_time(Nanoseconds at);

// Where a session's event log goes: one line per event, the program's time first.
class ReplayLog {
public:
    virtual ~ReplayLog() = default;
    virtual void line(Nanoseconds at, std::string_view text) = 0;
};

// The event log on a stdio stream, as "812.000 key space". It keeps the system's reason for
// the first line it could not write, for the program to report.
class StreamReplayLog final : public ReplayLog {
public:
    explicit StreamReplayLog(std::FILE* stream) : stream_(stream) {}
    void line(Nanoseconds at, std::string_view text) override;

    // The errno of the first failed write, or 0.
    int error() const { return error_; }

private:
    std::FILE* stream_;
    int error_ = 0;
};

// The log's sound lines: "tone F N" and "rest N" (N in timer periods) at the time each sound
// starts playing, in the order they were queued. Sounds cut off before they start are never
// logged. The same for the replay runner and a session in the window, so their logs compare.
class SoundLog {
public:
    explicit SoundLog(ReplayLog* log) : log_(log) {}

    // A sound was queued at the program time `now`; it starts then at the earliest.
    void queued(const Sound& sound, Nanoseconds now);
    // All sound was cut off at the timeline instant `at`.
    void stopped(Cycles at);
    // Logs the sounds that have started by `time`.
    void log_started_by(Nanoseconds time);

private:
    ReplayLog* log_;
    // Sounds queued but not yet started: at most two are ever ahead of the program's time.
    static constexpr std::size_t kPendingSounds = 8;
    struct PendingSound {
        Sound sound;
        Nanoseconds starts = 0;  // when it starts, never before the moment it was queued
    };
    PendingSound pending_[kPendingSounds]{};
    std::size_t pending_count_ = 0;
};

// The log's last lines: "exit N" for the program's own end, "error N MESSAGE" for a service
// error; written into `text`, which the result views.
std::string_view exit_line(int status, std::span<char> text);
std::string_view service_error_line(int number, std::string_view message, std::span<char> text);

}  // namespace garvok
