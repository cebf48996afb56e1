#include "platform/hosts/terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>

namespace garvok {

namespace {

// The terminal on `fd` opened again, for writing and without waiting; -1 where it cannot be,
// or where the name leads to another device than the one on `fd`.
int open_again_non_blocking(int fd) {
    std::array<char, PATH_MAX> name{};
    struct stat original {};
    if (ttyname_r(fd, name.data(), name.size()) != 0 || fstat(fd, &original) != 0) {
        return -1;
    }
    const int again = open(name.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (again >= 0 && (fstat(again, &opened) != 0 || opened.st_rdev != original.st_rdev ||
                       !S_ISCHR(opened.st_mode))) {
        close(again);
        return -1;
    }
    return again;
}

// The length of the character or control sequence that starts at `at`.
std::size_t unit_length(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    if (lead == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == '[') {
        // ESC [, parameter and intermediate bytes (0x20 to 0x3F), a final byte (0x40 to 0x7E).
        length = 2;
        while (at + length < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[at + length]);
            ++length;
            if (byte >= 0x40) {
                break;
            }
        }
    } else if (lead == 0x1B && at + 1 < bytes.size() && bytes[at + 1] == ']') {
        // ESC ], its text (a title, say), and BEL or ESC \ to end it.
        length = 2;
        while (at + length < bytes.size()) {
            const char byte = bytes[at + length];
            ++length;
            if (byte == '\a') {
                break;
            }
            if (byte == '\x1b' && at + length < bytes.size() && bytes[at + length] == '\\') {
                ++length;
                break;
            }
        }
    } else if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return length;
}

}  // namespace

std::size_t end_of_unit_at(std::string_view bytes, std::size_t at) {
    std::size_t start = 0;
    while (start < at && start < bytes.size()) {
        start += unit_length(bytes, start);
    }
    return std::min(start, bytes.size());
}

TerminalOutput::TerminalOutput(int terminal) : descriptor_(open_again_non_blocking(terminal)) {
    own_descriptor_ = descriptor_ >= 0;
    if (!own_descriptor_) {
        descriptor_ = terminal;
    }
}

TerminalOutput::~TerminalOutput() {
    if (own_descriptor_) {
        close(descriptor_);
    }
}

void TerminalOutput::reserve(std::size_t bytes) {
    update_.reserve(bytes);
}

void TerminalOutput::send(std::string_view update) {
    update_.assign(update);
    written_ = 0;
    send_more();
}

void TerminalOutput::send_more() {
    if (sending() && !full_) {
        write_now();
    }
}

bool TerminalOutput::give_up_rest() {
    const std::size_t end = end_of_unit_at(update_, written_);
    const bool given_up = end < update_.size();
    update_.resize(end);
    return given_up;
}

bool TerminalOutput::finish_within(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        full_ = false;
        write_now();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
        if (!sending() || left.count() <= 0) {
            return !sending();
        }
        pollfd writable{descriptor_, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(left.count()));
    }
}

void TerminalOutput::discard_queued() {
    tcflush(descriptor_, TCOFLUSH);
    written_ = update_.size();
    full_ = false;
}

// One write of what is left, of which the terminal takes what it has room for.
void TerminalOutput::write_now() {
    if (gone_) {
        written_ = update_.size();
        return;
    }
    const char* const from = update_.data() + written_;
    const std::size_t count = update_.size() - written_;
    ssize_t written = 0;
    int error = 0;
    if (own_descriptor_) {
        written = write(descriptor_, from, count);
        error = errno;
    } else {
        const int flags = fcntl(descriptor_, F_GETFL);
        const bool made_non_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0 &&
                                       fcntl(descriptor_, F_SETFL, flags | O_NONBLOCK) == 0;
        written = write(descriptor_, from, count);
        error = errno;
        if (made_non_blocking) {
            fcntl(descriptor_, F_SETFL, flags);
        }
    }
    if (written >= 0) {
        written_ += static_cast<std::size_t>(written);
        full_ = sending();  // the terminal took what it had room for
    } else if (error == EAGAIN || error == EWOULDBLOCK) {
        full_ = true;
    } else if (error != EINTR) {
        gone_ = true;
        written_ = update_.size();
    }
}

}  // namespace garvok
