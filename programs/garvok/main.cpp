// garvok: the game in a window, with the speaker on the audio device, the keyboard and game
// controllers; or, with --terminal, in the terminal it was started from. Its options set up the
// machine and the tools around the game (a recording, a log); run without any, it reads and
// writes no files. With --watch it plays a recording (or any replay script) instead, at its own
// pace, until the player takes over.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/window/desktop_identity.h"
#include "platform/hosts/window/sdl_host.h"
#include "platform/hosts/window/window_error.h"
#include "platform/session/recording/session_recorder.h"
#include "platform/session/recording/watched_recording.h"
#include "programs/car_icon/car_icon.h"
#include "programs/garvok/command_line.h"
#include "programs/garvok/recorded_ending.h"
#include "programs/garvok/terminal_play.h"
#include "programs/garvok/watched_script.h"
#include "programs/program_start/program_start.h"

namespace {

using namespace garvok;

constexpr int kPlatformFailed = 1;
constexpr int kBadCommandLine = 2;
constexpr int kOutputNotWritten = 2;
constexpr int kFaultyRecording = 2;

int play(const GarvokOptions& options, SessionRecorder* recorder, WatchedRecording* watched) {
    SdlHostOptions host_options;
    host_options.largest_scale = options.scale > 0 ? options.scale : WindowPresenter::kLargestScale;
    host_options.fullscreen = options.fullscreen;
    host_options.mute = options.mute;
    host_options.monochrome = options.monochrome;
    host_options.observer = recorder;
    host_options.watched = watched;
    try {
        set_desktop_id(GARVOK_APP_ID);
        SdlHost host(host_options);
        if (options.scale > host.window_scale()) {
            std::fprintf(stderr, "garvok: --scale %d does not fit this screen; using --scale %d\n",
                         options.scale, host.window_scale());
        }
        const IconImage icon = render_car_icon(kWindowIconSize);
        host.set_icon(icon.rgba, icon.size);
        RecordedEnding ending(recorder);
        const SessionEnd end = run_session(host, &ending);
        say_error_line(end);
        return end.status;
    } catch (const WindowError& error) {
        if (error.display_missing()) {
            std::fprintf(stderr, "garvok: %s; 'garvok --terminal' plays in this terminal\n",
                         error.what());
        } else {
            std::fprintf(stderr, "garvok: %s\n", error.what());
        }
        return kPlatformFailed;
    }
}

int refuse(const char* what) {
    std::fprintf(stderr, "garvok: %s\nTry 'garvok --help' for more information.\n", what);
    return kBadCommandLine;
}

// What the command line asks for besides a game (help, the version, a refusal): its status,
// once answered; none when the game is to be played.
std::optional<int> answer_without_game(const GarvokCommand& command) {
    switch (command.action) {
        case GarvokCommand::Action::Help: std::fputs(usage_text(), stdout); return 0;
        case GarvokCommand::Action::Version: std::fputs(version_line(), stdout); return 0;
        case GarvokCommand::Action::Refuse: return refuse(command.error.c_str());
        case GarvokCommand::Action::Play: break;
    }
    if (command.options.terminal && kTerminalMissing != nullptr) {
        std::fprintf(stderr, "garvok: %s\n", kTerminalMissing);
        return kBadCommandLine;
    }
    return std::nullopt;
}

// The files the session writes: whether they can be written is found out before the window or
// the terminal is taken, so that a bad name costs neither; they are created or emptied only once
// the host is up and the session begins, so that a refused or failed start leaves them as they
// were.
struct WrittenFiles {
    explicit WrittenFiles(const GarvokOptions& options)
        : script(options.record), log(options.log) {}

    // The status to end with at once, if they cannot be written.
    std::optional<int> refused() const {
        if (script.failed() || log.failed()) {
            return kOutputNotWritten;
        }
        if (script.same_file_as(log)) {
            return refuse("--record and --log name the same file");
        }
        return std::nullopt;
    }

    // All written and closed: the status, or kOutputNotWritten.
    int close(int status) {
        const bool script_written = script.close();
        const bool log_written = log.close();
        return script_written && log_written ? status : kOutputNotWritten;
    }

    SessionFile script;
    SessionFile log;
};

// The recording to watch, read whole, as garvok-replay reads it, before anything is taken; a
// file to be written must not be it, or it would be emptied before it is read. Its warnings are
// kept in `warnings` for the terminal (its picture would wipe them). Returns the status to end
// with at once, if it cannot be watched.
std::optional<int> read_watched(const GarvokOptions& options, const WrittenFiles& files,
                                std::optional<WatchedRecording>& watched,
                                std::vector<std::string>& warnings) {
    if (is_watched_file(files.script, options.watch)) {
        return refuse("--record names the recording that --watch reads");
    }
    if (is_watched_file(files.log, options.watch)) {
        return refuse("--log names the recording that --watch reads");
    }
    std::optional<ReplayScript> read =
        read_watched_script(options.watch, options.terminal ? &warnings : nullptr);
    if (!read) {
        return kFaultyRecording;
    }
    if (options.watch == "-" && options.terminal && !take_terminal_for_keys()) {
        std::fprintf(stderr, "garvok: --watch - --terminal needs a terminal for the keys\n");
        return kPlatformFailed;
    }
    watched.emplace(std::move(*read));
    return std::nullopt;
}

// The session in the window or the terminal, recorded where asked. In the terminal nothing is
// said while its picture is up: the files' and the recording's messages wait until it is given
// back.
int play_session(const GarvokOptions& options, WrittenFiles& files, WatchedRecording* watched,
                 const std::vector<std::string>& warnings) {
    std::optional<SessionRecorder> recorder;
    if (files.script.named() || files.log.named()) {
        recorder.emplace(files.script.named() ? &files.script : nullptr,
                         files.log.named() ? &files.log : nullptr);
    }
    SessionRecorder* const observer = recorder ? &*recorder : nullptr;
    if (!options.terminal) {
        return play(options, observer, watched);
    }
    files.script.hold_message();
    files.log.hold_message();
    const int status = play_in_terminal(options, observer, watched);
    say_warnings(warnings);
    files.script.say_held_message();
    files.log.say_held_message();
    return status;
}

int run(int argc, char** argv) {
    const GarvokCommand command = parse_command_line(argc, argv);
    if (const std::optional<int> status = answer_without_game(command)) {
        return *status;
    }
    const GarvokOptions& options = command.options;
    WrittenFiles files(options);
    if (const std::optional<int> status = files.refused()) {
        return *status;
    }
    std::optional<WatchedRecording> watched;
    std::vector<std::string> warnings;
    if (!options.watch.empty()) {
        if (const std::optional<int> status = read_watched(options, files, watched, warnings)) {
            return *status;
        }
    }
    const int status = play_session(options, files, watched ? &*watched : nullptr, warnings);
    return files.close(status);
}

}  // namespace

int main(int argc, char** argv) {
    // A --record or --log pipe whose reader leaves, or a file past the size limit, is a file
    // that cannot be written: the write fails, is said once and the game plays on, instead of
    // the signal ending the program with the terminal still raw. Out of memory is said in one
    // line once the terminal is given back and the files are closed.
    ProgramArguments arguments = start_program("garvok", argc, argv);
    return end_program(
        run_program("garvok", [&] { return run(arguments.count(), arguments.values()); }));
}
