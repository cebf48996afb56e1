#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/session/recording/session_file.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

// Reads the recording to watch ("-": standard input) as garvok-replay reads a script, all of it
// before the window or the terminal is taken. Each warning is said as garvok-replay says it, at
// once, or kept in `held_warnings` where given (the terminal's picture would wipe it), to be
// said once the terminal is given back. A script that cannot be read or is faulty is said in one
// line naming it (and the line at fault), and none is returned.
std::optional<ReplayScript> read_watched_script(const std::string& path,
                                                std::vector<std::string>* held_warnings);

// Whether `file`, to be written, is the recording --watch reads: writing it would empty it.
bool is_watched_file(const SessionFile& file, const std::string& watch_path);

// Says the warnings kept back.
void say_warnings(const std::vector<std::string>& warnings);

}  // namespace garvok
