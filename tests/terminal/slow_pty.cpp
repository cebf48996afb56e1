/*
 * Runs a program on a pseudo-terminal while a reader thread plays the terminal at its far end. The
 * constructor opens both ends, start() forks the program and then starts the thread, and
 * read_far_end() takes the output at the set rate, stores it and has answer_requests() search it.
 * The test's own thread types, waits and takes copies meanwhile: mutex_ guards the stored bytes
 * and read times, and atomics carry the rest that both threads use. Failures to open or fork are
 * kept in failure_, not thrown.
 */
#include "tests/terminal/slow_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace garvok::test {

namespace {

using namespace std::chrono_literals;

// The environment with each change made: NAME=VALUE sets, NAME alone removes.
std::vector<std::string> changed_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& change : changes) {
        // Without a '=' find() gives npos, so substr() takes the whole text as the name. Names are
        // compared whole: a change of TERM leaves TERMINFO alone.
        const std::string name = change.substr(0, change.find('='));
        // Removing before adding keeps one entry a name: of the changes A=1 and A=2 only A=2 is
        // left.
        std::erase_if(environment,
                      [&](const std::string& old) { return old.substr(0, old.find('=')) == name; });
        if (change.find('=') != std::string::npos) {
            environment.push_back(change);
        }
    }
    return environment;
}

// The pointers borrow the strings' buffers, so `strings` must outlive the result unchanged.
// execve() finds the end of the list by the closing null.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

SlowPty::SlowPty(int columns, int rows, int bytes_per_second, bool silent)
    : bytes_per_second_(bytes_per_second), silent_(silent) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&far_, &near_, nullptr, nullptr, &size) != 0) {
        failure_ = "cannot open a pseudo-terminal";
        return;
    }
    // Keeps both descriptors out of the started program; the copies dup2() makes do not inherit
    // the flag and stay open there.
    fcntl(far_, F_SETFD, FD_CLOEXEC);
    fcntl(near_, F_SETFD, FD_CLOEXEC);
}

SlowPty::~SlowPty() {
    // A pid_ of -1 must not reach kill(), which would signal every process it may. Once status_ is
    // set the program has been reaped, and its id may belong to another.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The reader ends before the descriptors close, or it could poll a number since given to
    // another file.
    stop_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    for (const int fd : {far_, near_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void SlowPty::start(const std::vector<std::string>& command,
                    const std::vector<std::string>& environment, const std::string& error_file) {
    if (!failure_.empty()) {
        return;
    }
    std::vector<std::string> arguments = command;
    std::vector<std::string> variables = changed_environment(environment);
    const std::vector<char*> argv = pointers_to(arguments);
    const std::vector<char*> envp = pointers_to(variables);
    const int errors = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (errors < 0) {
        failure_ = "cannot open " + error_file;
        return;
    }
    // Only async-signal-safe calls between fork and exec: the test has threads.
    pid_ = fork();
    if (pid_ == 0) {
        // TIOCSCTTY needs a session leader that has no controlling terminal yet, so setsid() comes
        // first.
        setsid();
        ioctl(near_, TIOCSCTTY, 0);
        dup2(near_, STDIN_FILENO);
        dup2(near_, STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        // No PATH search is made, so the command's first word must be a path. If this fails,
        // wait_for_exit() gives 127 while failure() stays empty.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(errors);
    if (pid_ < 0) {
        failure_ = "cannot fork";
        return;
    }
    // Quiet is counted from here until the first read; a last_read_ still at 0 could pass for a
    // long silence.
    last_read_ = Clock::now().time_since_epoch().count();
    reader_ = std::thread([this] { read_far_end(); });
}

// Reads what the program writes, no faster than bytes_per_second_ since the start (or as fast as
// it comes, once read_fast()), in reads of what the rate allows so far.
void SlowPty::read_far_end() {
    const Clock::time_point start = Clock::now();
    std::int64_t consumed = 0;
    std::array<char, 4096> buffer{};
    while (!stop_) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // At 1000 bytes a second, 0.5 s after the start, 500 bytes are allowed in all; with 420
        // consumed this read may take 80. Time in which the program wrote nothing counts too, as
        // credit for later reads.
        const std::int64_t allowed =
            fast_ ? static_cast<std::int64_t>(buffer.size())
                  : static_cast<std::int64_t>(elapsed * bytes_per_second_) - consumed;
        if (allowed <= 0) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        pollfd readable{far_, POLLIN, 0};
        if (poll(&readable, 1, 10) <= 0 || (readable.revents & POLLIN) == 0) {
            // After a hang-up poll() returns at once, so the loop would spin without this sleep.
            if ((readable.revents & (POLLHUP | POLLERR)) != 0) {
                std::this_thread::sleep_for(5ms);
            }
            continue;
        }
        const ssize_t count =
            read(far_, buffer.data(),
                 static_cast<std::size_t>(std::min<std::int64_t>(allowed, buffer.size())));
        if (count <= 0) {
            continue;
        }
        consumed += count;
        const Clock::time_point now = Clock::now();
        last_read_ = now.time_since_epoch().count();
        const std::lock_guard lock(mutex_);
        received_.append(buffer.data(), static_cast<std::size_t>(count));
        // Reads of 100 and then 50 bytes give ends of 100 and 150, so the byte at offset 120 came
        // with the second.
        reads_.push_back({now, received_.size()});
        answer_requests();
    }
}

// The terminal has read what came: each status request in it (ESC [ 5 n, or ESC [ 6 n for the
// cursor's position, which this terminal does not follow and reports as the top left) is
// answered at once, in its turn with the keys typed. (The mutex is held.)
void SlowPty::answer_requests() {
    constexpr std::string_view kRequest = "\x1b[";
    constexpr std::size_t kLength = kRequest.size() + 2;
    for (;;) {
        const std::size_t found = received_.find(kRequest, scanned_);
        // With ESC [ 5 at the end, scanned_ stays at that ESC. With no opening found, the last
        // byte is still kept for the next search, as it may be an ESC whose '[' has yet to come.
        if (found == std::string::npos || found + kLength > received_.size()) {
            // A request read in part is searched again once the rest comes.
            scanned_ = found != std::string::npos
                           ? found
                           : std::max(scanned_, received_.size() -
                                                    std::min<std::size_t>(received_.size(), 1));
            return;
        }
        // Steps over the two-byte opening only, so that in ESC [ ESC [ 5 n the second opening is
        // still found.
        scanned_ = found + kRequest.size();
        const std::string_view request = std::string_view(received_).substr(found, kLength);
        const std::string_view answer = request == "\x1b[5n"   ? "\x1b[0n"
                                        : request == "\x1b[6n" ? "\x1b[1;1R"
                                                               : "";
        if (!answer.empty() && !silent_) {
            type(answer);
            ++answers_;
        }
    }
}

std::vector<SlowPty::Read> SlowPty::reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
}

// Takes no lock, as answer_requests() calls it with mutex_ held. A partial write goes on with the
// rest, an interrupted one is tried again, and after another error the remaining bytes are
// dropped.
void SlowPty::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(far_, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
    }
}

bool SlowPty::wait_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const Clock::time_point give_up = Clock::now() + limit;
    while (Clock::now() < give_up) {
        const Clock::time_point last{Clock::duration(last_read_.load())};
        if (Clock::now() - last >= quiet) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::optional<int> SlowPty::wait_for_exit(std::chrono::milliseconds limit) {
    const Clock::time_point give_up = Clock::now() + limit;
    while (!status_ && pid_ > 0) {
        int raw = 0;
        // A child can be reaped only once, so its status is kept for later calls. The deadline is
        // tested after this, so even a limit of 0 looks once.
        const pid_t ended = waitpid(pid_, &raw, WNOHANG);
        if (ended == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            break;
        }
        if (Clock::now() >= give_up) {
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    return status_;
}

std::string SlowPty::received() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

}  // namespace garvok::test
