#include "platform/hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/hosts/real_time/hangup.h"
#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_session.h"

namespace garvok {

namespace {

// What the handlers share with the host: flags and the pipe, which is all a handler may touch.
// Lock-free atomics, so that a flag set between the host's reading and its clearing is never lost.
std::atomic<int> quit_requested{0};
std::atomic<int> resize_requested{0};
std::atomic<int> stop_requested{0};
std::atomic<int> continue_noted{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wake_pipe[2] = {-1, -1};

// Every signal whose default action ends the process with a core dump.
constexpr std::array kFaults = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
constexpr std::array kRequests = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};

struct sigaction earlier_fault_actions[kFaults.size()];
struct sigaction earlier_request_actions[kRequests.size()];
bool handling_fault[kFaults.size()] = {};
bool handling[kRequests.size()] = {};

// A signal ignored by whatever started the program stays ignored, as a program is expected to
// leave it (a background job's SIGINT and SIGQUIT, say); SIGHUP is left alone unless it has its
// default action; the resize and the continuing are the host's to meet in every case.
bool ignored_at_start(int signal_number) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

bool takes_over(int signal_number) {
    switch (signal_number) {
        case SIGHUP: return hangup_has_default_action();
        case SIGWINCH:
        case SIGCONT: return true;
        default: return !ignored_at_start(signal_number);
    }
}

// Whether the signal comes from an instruction that faulted, which runs again (and faults again,
// to the default action) once the handler returns; any other signal must be raised again.
bool from_a_faulting_instruction(int signal_number, const siginfo_t* info) {
    const bool instruction_fault = signal_number == SIGSEGV || signal_number == SIGBUS ||
                                   signal_number == SIGFPE || signal_number == SIGILL;
    return instruction_fault && info != nullptr && info->si_code > 0;
}

void wake_host() {
    const int saved_errno = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
    errno = saved_errno;
}

void on_request(int signal_number) {
    switch (signal_number) {
        case SIGWINCH: resize_requested.store(1); break;
        case SIGTSTP: stop_requested.store(1); break;
        case SIGCONT: continue_noted.store(1); break;
        default: quit_requested.store(1); break;
    }
    wake_host();
}

std::size_t fault_index(int signal_number) {
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        if (kFaults[i] == signal_number) {
            return i;
        }
    }
    return 0;
}

void on_fault(int signal_number, siginfo_t* info, void* context) {
    restore_terminal_after_fault();
    const struct sigaction& earlier = earlier_fault_actions[fault_index(signal_number)];
    // The earlier handler (a sanitizer's report) runs as it would have; without one, the
    // default action ends the process with this signal: once the handler returns and the
    // faulting instruction runs again, or at once for any other.
    sigaction(signal_number, &earlier, nullptr);
    if ((earlier.sa_flags & SA_SIGINFO) != 0 && earlier.sa_sigaction != nullptr) {
        earlier.sa_sigaction(signal_number, info, context);
    } else if (earlier.sa_handler != SIG_DFL && earlier.sa_handler != SIG_IGN) {
        earlier.sa_handler(signal_number);
    } else if (!from_a_faulting_instruction(signal_number, info)) {
        raise(signal_number);
    }
}

void set_close_on_exec(int fd) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

TerminalSignals::TerminalSignals() {
    if (pipe(wake_pipe) != 0) {
        throw TerminalError(std::string("cannot make a pipe for the signals: ") +
                            std::strerror(errno));
    }
    set_close_on_exec(wake_pipe[0]);
    set_close_on_exec(wake_pipe[1]);
    quit_requested.store(0);
    resize_requested.store(0);
    stop_requested.store(0);
    continue_noted.store(0);
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        const int signal_number = kRequests[i];
        handling[i] = takes_over(signal_number);
        if (!handling[i]) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = &on_request;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal_number, &action, &earlier_request_actions[i]);
    }
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        handling_fault[i] = takes_over(kFaults[i]);
        if (!handling_fault[i]) {
            continue;
        }
        struct sigaction action {};
        action.sa_sigaction = &on_fault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigaction(kFaults[i], &action, &earlier_fault_actions[i]);
    }
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < kFaults.size(); ++i) {
        if (handling_fault[i]) {
            sigaction(kFaults[i], &earlier_fault_actions[i], nullptr);
        }
    }
    for (std::size_t i = 0; i < kRequests.size(); ++i) {
        if (handling[i]) {
            sigaction(kRequests[i], &earlier_request_actions[i], nullptr);
        }
    }
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
}

int TerminalSignals::wake_fd() const {
    return wake_pipe[0];
}

SignalRequests TerminalSignals::take() {
    std::array<char, 64> drained{};
    while (read(wake_pipe[0], drained.data(), drained.size()) > 0) {
    }
    SignalRequests requests;
    requests.quit = quit_requested.load() != 0;  // a quit stays asked for
    requests.resized = resize_requested.exchange(0) != 0;
    requests.stop = stop_requested.exchange(0) != 0;
    requests.continued = continue_noted.exchange(0) != 0;
    return requests;
}

void TerminalSignals::stop_process() {
    struct sigaction ours {};
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    sigaction(SIGTSTP, &stop_default, &ours);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace garvok
