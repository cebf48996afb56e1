#pragma once

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

// Exit statuses of a replay besides the program's own 0 and a program error's 1: a faulty
// script, a bad command line or output that cannot be written; the script's stop.
inline constexpr int kReplayScriptError = 2;
inline constexpr int kReplayStopped = 3;

// Runs the real program, from its start-up to its exit, on the headless host driven by the
// script, logging "start", every event, and "exit N", "error N MESSAGE" or "stop". Returns the
// exit status: the program's own (0), 1 for a service error, 3 when the script's stop ended it.
int run_replay(const ReplayScript& script, ReplayLog& log);
// The same on a display the caller owns and can look at afterwards.
int run_replay(const ReplayScript& script, ReplayLog& log, Display& display);

}  // namespace garvok
