#pragma once

#include <optional>
#include <string>

#include "platform/session/script/replay_script.h"

namespace garvok {

// Reads a script file, or standard input for "-", a piece at a time into the parser, which
// takes each line as it is complete and refuses a text or a line longer than a script has: an
// endless input (/dev/zero) is refused early, and a long script is never held as text. Returns
// the system's reason when the file cannot be read; the parser's ReplayScriptError goes through.
std::optional<std::string> read_script_file(const std::string& path, ReplayScriptParser& parser);

// How a script's messages name it: its path, or "standard input" for "-".
std::string script_source_name(const std::string& path);

// Reads the script at `path` ("-": standard input) whole, as garvok-replay and garvok --watch
// read one. Each warning goes to `warn` as its line is read, so that a script of many takes no
// memory for them; without one it is said at once on standard error, `PROGRAM: WARNING`. A
// script that cannot be read or is faulty is said there in one line naming it (and the line at
// fault), and none is returned.
std::optional<ReplayScript> read_script(const std::string& path, const char* program,
                                        ReplayScriptParser::WarningSink warn = nullptr);

}  // namespace garvok
