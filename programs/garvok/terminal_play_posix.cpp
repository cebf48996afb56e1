#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/hosts/terminal/terminal_host.h"
#include "programs/garvok/recorded_ending.h"
#include "programs/garvok/terminal_play.h"

namespace garvok {

namespace {

constexpr int kPlatformFailed = 1;

}  // namespace

const char* const kTerminalMissing = nullptr;

// In the terminal nothing may be written to it while the game's picture is up: what there is to
// say (no sound, an error of the program) is said once the terminal is given back.
int play_in_terminal(const GarvokOptions& options, SessionRecorder* recorder,
                     WatchedRecording* watched) {
    TerminalHostOptions host_options;
    host_options.mute = options.mute;
    host_options.monochrome = options.monochrome;
    host_options.observer = recorder;
    host_options.watched = watched;
    int status = 0;
    std::string notice;
    std::string error_line;
    try {
        TerminalHost host(host_options);
        RecordedEnding ending(recorder);
        const SessionEnd end = run_session(host, &ending);
        status = end.status;
        error_line = end.error_line;
        notice = host.take_notice();
    } catch (const TerminalError& error) {
        std::fprintf(stderr, "garvok: %s\n", error.what());
        return kPlatformFailed;
    }
    for (const std::string& line : {notice, error_line}) {
        if (!line.empty()) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    return status;
}

// Standard input is taken from the terminal, as a pager does.
bool take_terminal_for_keys() {
    if (isatty(STDIN_FILENO) != 0) {
        return true;
    }
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    const bool taken = dup2(terminal, STDIN_FILENO) == STDIN_FILENO;
    close(terminal);
    return taken;
}

}  // namespace garvok
