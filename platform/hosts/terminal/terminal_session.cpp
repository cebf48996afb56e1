#include "platform/hosts/terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "platform/hosts/terminal/terminal_capabilities.h"

namespace garvok {

namespace {

// Into the game's screen: the alternate screen, the cursor hidden, no automatic wrap (the
// picture's last column would otherwise wrap or scroll), colours reset.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
// And out of it again: colours reset, wrap and the cursor back, the shell's screen as it was.
// Before that, the cursor goes to the start of the bottom row and a line feed follows: a
// terminal without an alternate screen (GNU screen with altscreen off, the Linux console) shows
// the picture it was drawn, moved up a row, and the shell goes on from the start of the clean
// line below it; one with an alternate screen does so on the game's screen, which it then
// leaves, putting the shell's cursor back where it was.
constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kLeave = "\x1b[?7h\x1b[?25h\x1b[?1049l";
// ESC [ row ; 1 H, the line feed, and the rest, at most.
constexpr std::size_t kLeaveRoom = 64;

// How long the terminal's link may take to take the way into the game's screen or back out.
constexpr int kPatienceMs = 200;
// CAN: a control sequence cut short ends here.
constexpr std::string_view kCancel = "\x18";

// What a fault handler needs to give the terminal back; set while a session has it.
// Armed with a release store after the rest is set, so that a handler that sees it armed sees
// the rest too.
std::atomic<int> fault_restore_armed{0};
int fault_restore_input = -1;
int fault_restore_output = -1;
termios fault_restore_settings{};

// The bytes of the way out of the game's screen on a terminal of `rows` rows (0: not known, and
// the cursor stays where it is) into `room`, with async-signal-safe steps only; their length.
std::size_t leave_bytes(unsigned rows, std::array<char, kLeaveRoom>& room) {
    std::size_t length = 0;
    const auto add = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            room[length++] = byte;
        }
    };
    add(kResetColours);
    if (rows > 0) {
        std::array<char, 8> digits{};
        std::size_t count = 0;
        for (unsigned value = std::min(rows, 9999U); value > 0; value /= 10) {
            digits[count++] = static_cast<char>('0' + value % 10);
        }
        add("\x1b[");
        while (count > 0) {
            room[length++] = digits[--count];
        }
        add(";1H\n");
    }
    add(kLeave);
    return length;
}

unsigned rows_of(int fd) {
    winsize window{};
    return ioctl(fd, TIOCGWINSZ, &window) == 0 ? window.ws_row : 0;
}

int a_terminal(int fd) {
    if (isatty(fd) == 0) {
        throw TerminalError("--terminal needs a terminal on standard input and output");
    }
    return fd;
}

termios raw_settings(termios settings) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

// write(2) until everything is out, through interruptions by signals. The terminal's open file
// is shared with the shell, and another program may have left it non-blocking: a full output
// then waits until it can take more.
bool write_everything(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd writable{fd, POLLOUT, 0};
                poll(&writable, 1, -1);
                continue;
            }
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

TerminalSession::TerminalSession(int input, int output)
    : input_(a_terminal(input)), output_(a_terminal(output)), updates_(output) {
    if (tcgetattr(input_, &saved_) != 0) {
        throw TerminalError("cannot read the terminal's settings");
    }
    take();
}

TerminalSession::~TerminalSession() {
    give_back();
}

void TerminalSession::take() {
    if (taken_) {
        return;
    }
    const termios raw = raw_settings(saved_);
    tcsetattr(input_, TCSANOW, &raw);
    fault_restore_input = input_;
    fault_restore_output = output_;
    fault_restore_settings = saved_;
    fault_restore_armed.store(1, std::memory_order_release);
    taken_ = true;
    end_update_then({}, kEnter, {}, false);
}

// The rest of an update on its way is given up, but for the end of the sequence or character the
// terminal was sent in part, and `first` and `next` follow it whole. Where the terminal cannot
// take that soon (a slow link, full of updates queued for it), or where what it was sent is
// behind on the link (`throw_away_queued`), what is queued for it is thrown away, and a CAN
// ends the sequence it may be left in before `first_after_cancel` and `next`.
void TerminalSession::end_update_then(std::string_view first, std::string_view next,
                                      std::string_view first_after_cancel, bool throw_away_queued) {
    updates_.give_up_rest();
    if (!throw_away_queued) {
        updates_.append(first);
        updates_.append(next);
        if (updates_.finish_within(kPatienceMs)) {
            return;
        }
    }
    updates_.discard_queued();
    write_all(kCancel);
    write_all(first_after_cancel);
    write_all(next);
}

std::size_t TerminalSession::way_in_bytes() {
    return kEnter.size();
}

void TerminalSession::take_again() {
    taken_ = false;
    take();
}

void TerminalSession::give_back(std::string_view first, std::string_view first_after_cancel) {
    leave_screen(first, first_after_cancel, false);
    restore_settings();
}

void TerminalSession::leave_screen(std::string_view first, std::string_view first_after_cancel,
                                   bool throw_away_queued) {
    if (!taken_) {
        return;
    }
    std::array<char, kLeaveRoom> leave{};
    const std::size_t length = leave_bytes(rows_of(output_), leave);
    end_update_then(first, std::string_view(leave.data(), length), first_after_cancel,
                    throw_away_queued);
}

void TerminalSession::restore_settings() {
    if (!taken_) {
        return;
    }
    tcsetattr(input_, TCSADRAIN, &saved_);
    fault_restore_armed.store(0);
    taken_ = false;
}

TerminalSize TerminalSession::size() const {
    winsize window{};
    if (ioctl(output_, TIOCGWINSZ, &window) != 0) {
        return {};
    }
    return {window.ws_col, window.ws_row};
}

bool TerminalSession::write_all(std::string_view bytes) {
    if (gone_) {
        return false;
    }
    gone_ = !write_everything(output_, bytes);
    return !gone_;
}

void restore_terminal_after_fault() {
    if (fault_restore_armed.exchange(0, std::memory_order_acquire) == 0) {
        return;
    }
    std::array<char, kLeaveRoom> leave{};
    const std::size_t length = leave_bytes(rows_of(fault_restore_output), leave);
    write_everything(fault_restore_output, std::string_view(leave.data(), length));
    tcsetattr(fault_restore_input, TCSANOW, &fault_restore_settings);
}

}  // namespace garvok
