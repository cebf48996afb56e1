#pragma once

#include <csignal>

namespace garvok {

// Whether SIGHUP still has its default action. Only then does a host take it over, to end the
// game the clean way when the terminal or the session goes; ignored (as under nohup) or handled
// by whatever started the program, it is left as it was.
inline bool hangup_has_default_action() {
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

}  // namespace garvok
