#pragma once

#include "platform/session/recording/session_recorder.h"
#include "platform/session/recording/watched_recording.h"
#include "programs/garvok/command_line.h"

namespace garvok {

// garvok --terminal, where the system has the terminal host (one file per system): the game in
// the terminal the program was started from. Where it has none, kTerminalMissing says so in
// the words of one line on standard error; null where there is one.
extern const char* const kTerminalMissing;

// Plays in the terminal: the game's status, or 1 when the terminal cannot play.
int play_in_terminal(const GarvokOptions& options, SessionRecorder* recorder,
                     WatchedRecording* watched);

// A recording read from standard input leaves the keys to the terminal the program runs in:
// whether standard input is (or has now been made) that terminal.
bool take_terminal_for_keys();

}  // namespace garvok
