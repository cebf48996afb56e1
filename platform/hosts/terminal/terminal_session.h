#pragma once

#include <termios.h>

#include <string_view>

#include "platform/hosts/terminal/terminal_output.h"
#include "platform/hosts/terminal/terminal_picture.h"

namespace garvok {

// The terminal the game plays in, on standard input and output: while the game is on it, raw
// mode (every key byte comes as it is typed, Ctrl+C included, nothing echoed), the alternate
// screen, the cursor hidden and no automatic line wrap. Everything it changed is put back when
// it ends, when it gives the terminal back for a while (SIGTSTP), and, through
// restore_terminal_after_fault, when the program faults. One at a time.
class TerminalSession {
public:
    // Takes the terminal on `input` and `output`. Throws TerminalError when either is not a
    // terminal.
    TerminalSession(int input, int output);
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    int input() const { return input_; }

    // Gives the terminal back as it was, and takes it again (SIGTSTP, SIGCONT). What the terminal
    // is to be sent first (the sequence that puts its title back, say) goes whole before the way
    // back, after what ends the update given up: `first`, or, where what was queued for the
    // terminal had to be thrown away, `first_after_cancel`.
    void give_back(std::string_view first = {}, std::string_view first_after_cancel = {});
    // The same in two steps, for a host that reads what the terminal still sends in between
    // (the answers to its requests, which must not reach the shell): the way out of the game's
    // screen, and then the terminal's settings as they were. With `throw_away_queued` (what was
    // sent is behind on the link) what is queued for the terminal is thrown away at once, and
    // the terminal gets the way out without waiting for it.
    void leave_screen(std::string_view first, std::string_view first_after_cancel,
                      bool throw_away_queued);
    void restore_settings();
    void take();
    // The bytes of the way into the game's screen, which each take() sends.
    static std::size_t way_in_bytes();
    bool taken() const { return taken_; }
    // Takes it again as if anew, for when something else may have changed it meanwhile (the
    // shell, while the process was stopped by a signal that this program does not see).
    void take_again();

    // The terminal's size in cells now; none known: 0 x 0.
    TerminalSize size() const;

    // Writes all of `bytes` to the terminal, waiting for it as long as it takes. Returns false
    // once the terminal has gone (a hang up, an I/O error); nothing more is written after that.
    bool write_all(std::string_view bytes);
    bool gone() const { return gone_ || updates_.gone(); }

    // The updates of the picture, which go out without waiting. Giving the terminal back gives
    // up the rest of an update on its way.
    TerminalOutput& updates() { return updates_; }
    const TerminalOutput& updates() const { return updates_; }

private:
    void end_update_then(std::string_view first, std::string_view next,
                         std::string_view first_after_cancel, bool throw_away_queued);

    int input_;
    int output_;
    TerminalOutput updates_;
    termios saved_{};
    bool taken_ = false;
    bool gone_ = false;
};

// For a fault handler: puts the terminal back as the session found it, with async-signal-safe
// calls only. Does nothing when no session has the terminal.
void restore_terminal_after_fault();

}  // namespace garvok
