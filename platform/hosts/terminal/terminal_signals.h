#pragma once

#include <csignal>

namespace garvok {

// What the signals from outside asked of the terminal host since it last looked.
struct SignalRequests {
    bool quit = false;       // SIGINT, SIGTERM or SIGHUP: end the clean way
    bool resized = false;    // SIGWINCH: read the size again, redraw whole
    bool stop = false;       // SIGTSTP: give the terminal back, then stop
    bool continued = false;  // SIGCONT: raw mode again, redraw whole
};

// The signals a game in a terminal meets. Handlers only note the signal and wake the host
// through a pipe; the host acts on them in its own time (take()). A signal ignored at the start
// stays ignored, and SIGHUP is left alone unless it had its default action (not under nohup). A
// signal whose default action dumps core (a fault such as SIGSEGV or SIGABRT, or SIGQUIT from
// outside) first gives the terminal back (restore_terminal_after_fault), then goes on as it would
// have: the earlier handler (a sanitizer's report), or the default action. One at a time: the
// signal handlers are the process's own.
class TerminalSignals {
public:
    TerminalSignals();
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Readable when a signal has come since take(): the host waits on it with the terminal.
    int wake_fd() const;
    SignalRequests take();

    // Stops the process as SIGTSTP's default action does; returns once it is continued.
    void stop_process();
};

}  // namespace garvok
