#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace garvok::test {

// What tmux says of its pane.
struct PaneState {
    // The program has ended: its output closed and its exit collected (tmux learns of the two
    // apart, the output's end first).
    bool ended() const { return dead && (dead_status >= 0 || dead_signal > 0); }

    bool dead = false;     // the pane's output has closed
    int dead_status = -1;  // the exit status, once known
    int dead_signal = 0;   // the signal that ended the program, if one did
    bool alternate_screen = false;
    bool cursor_shown = false;
    pid_t pid = -1;  // the process the pane runs
    int width = 0;
    int height = 0;
};

// A tmux server of its own (its own socket, no configuration of the user's) with one detached
// pane of exactly `columns` x `rows` cells, no status line, that stays readable after its
// program has ended; for the length of one test. The pane runs `command` (the program and its
// arguments, no shell in between) with TMUX unset and `environment` changed: NAME=VALUE to
// set, NAME alone to remove.
class TmuxPane {
public:
    TmuxPane(int columns, int rows, const std::vector<std::string>& command,
             const std::vector<std::string>& environment = {});
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Empty once the server is up and its pane exists; else what went wrong.
    const std::string& failure() const { return failure_; }

    // The pane's cells with their colours as escape sequences (capture-pane -e -p -N), from
    // `history_lines` lines above the screen.
    std::string capture(int history_lines = 0) const;
    PaneState state() const;

    // Presses keys by tmux's names for them (Space, Escape, Left, a, ...).
    void send_keys(const std::vector<std::string>& names) const;
    // Types these bytes as they are.
    void send_literal(const std::string& text) const;
    void resize(int columns, int rows) const;

    // Polls the pane until `holds` is true of its capture, or `timeout` passes: the last
    // capture, and whether it held.
    bool wait_for_capture(const std::function<bool(const std::string&)>& holds,
                          std::chrono::milliseconds timeout, std::string& last) const;
    // Polls the pane's state until `holds` is true, or `timeout` passes.
    bool wait_for_state(const std::function<bool(const PaneState&)>& holds,
                        std::chrono::milliseconds timeout, PaneState& last) const;

    // Runs tmux on this server with these arguments; its standard output, and its exit status
    // in `status` if given.
    std::string tmux(const std::vector<std::string>& arguments, int* status = nullptr) const;

private:
    std::string socket_;
    std::string configuration_;
    pid_t server_pid_ = -1;
    std::string failure_;
};

// The processes whose parent is `pid` (from /proc), in the order the system lists them.
std::vector<pid_t> child_processes(pid_t pid);
// A process's state letter from /proc (R, S, T for stopped, ...), if it still exists.
std::optional<char> process_state(pid_t pid);
// Whether the process exists and has not ended (a zombie has).
bool process_running(pid_t pid);

}  // namespace garvok::test
