/*
 * Writes a live session to two optional streams: a replay script of the keys taken, and a log of
 * keys, sounds and how the session ended. Either stream may be null, and its output is then
 * skipped. session_started writes the script's heading, so it has to come before the first
 * key_taken. Lines are appended as events arrive, and session_stopped sets a flag that keeps a
 * later program_ended or program_failed from logging a second ending.
 */
#include "programs/garvok/session_recorder.h"

#include <array>

#include "platform/headless/replay_script.h"

namespace garvok {

namespace {

// The replay script's key names beside the single printable characters.
constexpr std::array<std::string_view, 23> kKeyNames = {
    "space", "esc",  "enter", "tab",  "backspace", "f1",   "f2",   "f3",
    "f4",    "f5",   "f6",    "f7",   "f8",        "f9",   "f10",  "up",
    "down",  "left", "right", "home", "end",       "pgup", "pgdn",
};
constexpr std::array<std::string_view, 4> kMoreKeyNames = {"ins", "del", "shift", "ctrl-break"};

// A time of the script, as the log writes it: every time the recorder writes is a whole
// microsecond, so it reads back exactly.
void write_time(std::FILE* file, Nanoseconds at) {
    const LogTime time = log_time(at);
    std::fwrite(time.text.data(), 1, time.length, file);
}

}  // namespace

// Builds the tables backwards, by asking keys_for_name what each name types. The names written are
// therefore ones the script's own lookup accepts.
KeyNames::KeyNames() {
    std::string_view modifier;
    std::string_view break_key;
    const auto learn = [&](std::string_view name) {
        const auto keys = keys_for_name(name);
        if (!keys || keys->size() != 1) {
            return;  // a capital letter types Shift first: written raw instead
        }
        const KeyDown key = keys->front();
        switch (key.kind) {
            case KeyDown::Kind::Character:
                // The first name learned for a code stays, so the order of the loops below decides
                // between two names for one key.
                if (characters_[key.code].empty()) {
                    characters_[key.code] = std::string(name);
                }
                break;
            case KeyDown::Kind::Extended:
                if (extended_[key.code].empty()) {
                    extended_[key.code] = std::string(name);
                }
                break;
            case KeyDown::Kind::Modifier: modifier = name; break;
            case KeyDown::Kind::Break: break_key = name; break;
        }
    };
    for (const std::string_view name : kKeyNames) {
        learn(name);
    }
    for (const std::string_view name : kMoreKeyNames) {
        learn(name);
    }
    // Starts just after the blank, which is learned above as "space".
    for (char c = '!'; c <= '~'; ++c) {
        learn(std::string_view(&c, 1));
    }
    // Codes left without a name get a numbered one, so no entry stays empty. A capital A, turned
    // away by learn, is written as "code 65".
    for (std::size_t code = 0; code < 256; ++code) {
        if (characters_[code].empty()) {
            characters_[code] = "code " + std::to_string(code);
        }
        if (extended_[code].empty()) {
            extended_[code] = "scan " + std::to_string(code);
        }
    }
    modifier_ = std::string(modifier);
    break_ = std::string(break_key);
}

// The view points into this object's own strings and must not outlive it.
std::string_view KeyNames::name_of(const KeyDown& key) const {
    switch (key.kind) {
        case KeyDown::Kind::Character: return characters_[key.code];
        case KeyDown::Kind::Extended: return extended_[key.code];
        case KeyDown::Kind::Modifier: return modifier_;
        case KeyDown::Kind::Break: return break_;
    }
    return modifier_;
}

// Without a log, sounds_ gets a null pointer, which lets the sound methods call it untested.
SessionRecorder::SessionRecorder(std::FILE* script, std::FILE* log, bool monochrome)
    : script_(script),
      log_file_(log),
      monochrome_(monochrome),
      log_(log),
      sounds_(log != nullptr ? &log_ : nullptr) {}

void SessionRecorder::log_line(Nanoseconds at, std::string_view text) {
    if (log_file_ == nullptr) {
        return;
    }
    // Sounds come first, so that those started by `at` are logged ahead of this line.
    sounds_.log_started_by(at);
    log_.line(at, text);
}

// The null tests matter: fflush(nullptr) would flush every open output stream.
void SessionRecorder::flush() {
    if (script_ != nullptr) {
        std::fflush(script_);
    }
    if (log_file_ != nullptr) {
        std::fflush(log_file_);
    }
}

void SessionRecorder::session_started(Nanoseconds time_of_day) {
    if (script_ != nullptr) {
        // Nanoseconds are cut to whole microseconds: 3,723,000,004,999 ns gives 3,723,000,004,
        // written as 01:02:03.000004.
        const Nanoseconds microseconds = time_of_day / 1000;
        const long long seconds = microseconds / 1'000'000;
        std::fprintf(script_,
                     "# A session of garvok " GARVOK_VERSION
                     ", recorded in the window: replay it with garvok-replay.\n"
                     "clock %02lld:%02lld:%02lld.%06lld\n",
                     seconds / 3600, seconds / 60 % 60, seconds % 60,
                     static_cast<long long>(microseconds % 1'000'000));
        if (monochrome_) {
            std::fputs("monochrome\n", script_);
        }
    }
    // The log counts from the start of the session, hence 0; the time of day goes to the script
    // alone.
    log_line(0, "start");
    flush();
}

void SessionRecorder::key_taken(Nanoseconds at, const KeyDown& key) {
    const std::string_view name = names_.name_of(key);
    if (script_ != nullptr) {
        std::fputs("at ", script_);
        write_time(script_, at);
        std::fprintf(script_, " key %.*s\n", static_cast<int>(name.size()), name.data());
    }
    // snprintf returns the untruncated length, which is used as the view's size below. Names must
    // therefore stay within 27 characters; the longest now, "ctrl-break", makes 14 with its
    // prefix.
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "key %.*s",
                                     static_cast<int>(name.size()), name.data());
    log_line(at, std::string_view(text.data(), static_cast<std::size_t>(length)));
    flush();
}

void SessionRecorder::sound_queued(Nanoseconds now, const Sound& sound) {
    sounds_.queued(sound, now);
}

void SessionRecorder::sound_stopped(Nanoseconds /*now*/, Cycles at) {
    sounds_.stopped(at);
}

void SessionRecorder::session_stopped(Nanoseconds at) {
    stopped_ = true;
    if (script_ != nullptr) {
        std::fputs("stop ", script_);
        write_time(script_, at);
        std::fputc('\n', script_);
    }
    log_line(at, "stop");
    flush();
}

// Only the log hears of this ending: the script gets a "stop" line from session_stopped alone.
void SessionRecorder::program_ended(Nanoseconds now, int status) {
    if (!stopped_) {
        std::array<char, 16> text{};
        log_line(now, exit_line(status, text));
    }
    flush();
}

void SessionRecorder::program_failed(Nanoseconds now, int number, std::string_view message) {
    if (!stopped_) {
        std::array<char, 96> text{};
        log_line(now, service_error_line(number, message, text));
    }
    flush();
}

}  // namespace garvok
