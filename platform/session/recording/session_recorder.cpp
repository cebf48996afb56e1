#include "platform/session/recording/session_recorder.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/session/script/replay_script.h"

namespace garvok {

namespace {

// A time of the script: milliseconds to the microsecond, as every time a host stamps is; to the
// nanosecond where a watched script's own time lies between two microseconds, so that the
// session recorded again replays exactly too.
LogTime script_time(Nanoseconds at) {
    if (at % 1000 == 0) {
        return log_time(at);
    }
    LogTime time;
    const int length = std::snprintf(time.text.data(), time.text.size(), "%lld.%06lld",
                                     static_cast<long long>(at / 1'000'000),
                                     static_cast<long long>(at % 1'000'000));
    time.length = static_cast<std::size_t>(length);
    return time;
}

}  // namespace

SessionLog::SessionLog(SessionFile* file) : file_(file) {}

// Written through the file, which keeps count of its whole lines.
void SessionLog::line(Nanoseconds at, std::string_view text) {
    if (file_ == nullptr) {
        return;
    }
    const LogTime time = log_time(at);
    file_->write(std::string_view(time.text.data(), time.length));
    file_->write(" ");
    file_->write(text);
    file_->write("\n");
}

SessionRecorder::SessionRecorder(SessionFile* recording, SessionFile* log)
    : recording_(recording), log_file_(log), log_(log), sounds_(log != nullptr ? &log_ : nullptr) {}

void SessionRecorder::write_script(std::string_view text) {
    if (recording_ != nullptr) {
        recording_->write(text);
    }
}

void SessionRecorder::log_line(Nanoseconds at, std::string_view text) {
    if (log_file_ == nullptr || log_file_->stream() == nullptr) {
        return;
    }
    sounds_.log_started_by(at);
    log_.line(at, text);
}

void SessionRecorder::flush() {
    for (SessionFile* file : {recording_, log_file_}) {
        if (file != nullptr) {
            file->flush();
        }
    }
}

void SessionRecorder::session_started(Nanoseconds time_of_day, bool monochrome) {
    // The host is up: only now are the files made the session's.
    for (SessionFile* file : {recording_, log_file_}) {
        if (file != nullptr) {
            file->begin();
        }
    }
    const Nanoseconds microseconds = time_of_day / 1000;
    const long long seconds = microseconds / 1'000'000;
    std::array<char, 160> text{};
    const int length = std::snprintf(text.data(), text.size(),
                                     "# A session of garvok " GARVOK_VERSION
                                     ": replay it with garvok-replay.\n"
                                     "clock %02lld:%02lld:%02lld.%06lld\n%s",
                                     seconds / 3600, seconds / 60 % 60, seconds % 60,
                                     static_cast<long long>(microseconds % 1'000'000),
                                     monochrome ? "monochrome\n" : "");
    write_script(std::string_view(text.data(), static_cast<std::size_t>(length)));
    log_line(0, "start");
    flush();
}

void SessionRecorder::key_taken(Nanoseconds at, const Keystroke& key) {
    const std::string_view name = names_.name_of(key);
    // Written so that it reads back exactly.
    const LogTime time = script_time(at);
    std::array<char, 64> line{};
    const int length =
        std::snprintf(line.data(), line.size(), "at %.*s key %.*s\n", static_cast<int>(time.length),
                      time.text.data(), static_cast<int>(name.size()), name.data());
    write_script(std::string_view(line.data(), static_cast<std::size_t>(length)));
    std::array<char, 32> text{};
    const int text_length = std::snprintf(text.data(), text.size(), "key %.*s",
                                          static_cast<int>(name.size()), name.data());
    log_line(at, std::string_view(text.data(), static_cast<std::size_t>(text_length)));
    flush();
}

void SessionRecorder::sound_queued(Nanoseconds now, const Sound& sound) {
    sounds_.queued(sound, now);
}

void SessionRecorder::sound_stopped(Nanoseconds /*now*/, Cycles at) {
    sounds_.stopped(at);
}

void SessionRecorder::write_stop(Nanoseconds at) {
    const LogTime time = script_time(at);
    std::array<char, 48> line{};
    const int length = std::snprintf(line.data(), line.size(), "stop %.*s\n",
                                     static_cast<int>(time.length), time.text.data());
    write_script(std::string_view(line.data(), static_cast<std::size_t>(length)));
}

void SessionRecorder::session_stopped(Nanoseconds at) {
    stopped_ = true;
    write_stop(at);
    log_line(at, "stop");
    flush();
}

// The program's end is written as a stop at that very time: a replay reaches the end there
// first and logs it (the stop ends only a wait that would pass it), and every reader, old or
// new, knows where the session ended instead of running on to its default stop an hour in.
void SessionRecorder::program_ended(Nanoseconds now, int status) {
    if (!stopped_) {
        write_stop(now);
        std::array<char, 16> text{};
        log_line(now, exit_line(status, text));
    }
    flush();
}

void SessionRecorder::program_failed(Nanoseconds now, int number, std::string_view message) {
    if (!stopped_) {
        write_stop(now);
        std::array<char, 96> text{};
        log_line(now, service_error_line(number, message, text));
    }
    flush();
}

}  // namespace garvok
