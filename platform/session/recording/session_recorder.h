#pragma once

#include <string>
#include <string_view>

#include "platform/session/recording/key_names.h"
#include "platform/session/recording/session_file.h"
#include "platform/session/recording/session_observer.h"
#include "platform/session/script/replay_log.h"

namespace garvok {

// The event log in a session file, which stops at the first line it cannot write.
class SessionLog final : public ReplayLog {
public:
    explicit SessionLog(SessionFile* file);
    void line(Nanoseconds at, std::string_view text) override;

private:
    SessionFile* file_;
};

// Writes a session in the window or the terminal as it happens: its recording, a script that
// garvok-replay reproduces exactly (--record), and the event log in the replay runner's format
// (--log), so that the replay's log can be compared with the live one. Both are flushed at every
// key, so a session that ends badly still leaves them.
class SessionRecorder final : public SessionObserver {
public:
    // Either file may be null; neither is closed here.
    SessionRecorder(SessionFile* recording, SessionFile* log);

    void session_started(Nanoseconds time_of_day, bool monochrome) override;
    void key_taken(Nanoseconds at, const Keystroke& key) override;
    void sound_queued(Nanoseconds now, const Sound& sound) override;
    void sound_stopped(Nanoseconds now, Cycles at) override;
    void session_stopped(Nanoseconds at) override;

    // The program ended by itself with this status, or with a service error, at the program's
    // time `now`: the script ends with a stop line at that time, which a replay reaches only
    // after the end. Nothing is written after a stop: the replay ends there too.
    void program_ended(Nanoseconds now, int status);
    void program_failed(Nanoseconds now, int number, std::string_view message);

private:
    void log_line(Nanoseconds at, std::string_view text);
    void flush();

    void write_script(std::string_view text);
    void write_stop(Nanoseconds at);

    SessionFile* recording_;
    SessionFile* log_file_;
    SessionLog log_;
    SoundLog sounds_;
    KeyNames names_;
    bool stopped_ = false;
};

}  // namespace garvok
