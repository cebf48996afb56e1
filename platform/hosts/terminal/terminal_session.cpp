#include "platform/hosts/terminal/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/hosts/terminal/terminal_capabilities.h"

namespace garvok {

namespace {

// Into the game's screen: the alternate screen, the cursor hidden, no automatic wrap (the
// picture's last column would otherwise wrap or scroll), colours reset.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
// And out of it again: colours reset, wrap and the cursor back, the shell's screen as it was.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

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
    : input_(a_terminal(input)), output_(a_terminal(output)), frames_(output) {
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
    end_frame_then({}, kEnter, {});
}

// The rest of a frame on its way is given up, but for the end of the sequence or character the
// terminal was sent in part, and `first` and `next` follow it whole. Where the terminal cannot
// take that soon (a slow link, full of frames queued for it), what is queued for it is thrown
// away, and a CAN ends the sequence it may be left in before `first_after_cancel` and `next`.
void TerminalSession::end_frame_then(std::string_view first, std::string_view next,
                                     std::string_view first_after_cancel) {
    frames_.give_up_rest();
    frames_.append(first);
    frames_.append(next);
    if (!frames_.finish_within(kPatienceMs)) {
        frames_.discard_queued();
        write_all(kCancel);
        write_all(first_after_cancel);
        write_all(next);
    }
}

void TerminalSession::take_again() {
    taken_ = false;
    take();
}

void TerminalSession::give_back(std::string_view first, std::string_view first_after_cancel) {
    if (!taken_) {
        return;
    }
    end_frame_then(first, kLeave, first_after_cancel);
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
    write_everything(fault_restore_output, kLeave);
    tcsetattr(fault_restore_input, TCSANOW, &fault_restore_settings);
}

}  // namespace garvok
