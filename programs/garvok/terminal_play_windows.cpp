#include "programs/garvok/terminal_play.h"

namespace garvok {

// Windows' console is not a terminal the terminal host can draw in (yet).
const char* const kTerminalMissing = "--terminal: the terminal host is not available on Windows";

int play_in_terminal(const GarvokOptions&, SessionRecorder*, WatchedRecording*) {
    return 1;
}

bool take_terminal_for_keys() {
    return false;
}

}  // namespace garvok
