#include "tests/terminal/tmux_pane.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace garvok::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string unique_socket_name() {
    static std::atomic<int> count{0};
    return "garvok-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

// Runs a program with these arguments (no shell), TMUX unset so that tmux never mistakes this
// for a nested session; its standard output, and its exit status in `status`.
std::string run_program(const std::vector<std::string>& arguments, int& status) {
    int out[2];
    status = -1;
    if (pipe(out) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        unsetenv("TMUX");
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int raw = 0;
    if (pid > 0 && waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) {
        status = WEXITSTATUS(raw);
    }
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) {
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

// Whether the process still runs: an ended one may linger as a zombie until whoever adopted it
// reaps it, and that counts as ended.
bool process_running(pid_t pid) {
    const std::optional<char> state = process_state(pid);
    return state.has_value() && *state != 'Z' && *state != 'X';
}

TmuxPane::TmuxPane(int columns, int rows, const std::vector<std::string>& command,
                   const std::vector<std::string>& environment)
    : socket_(unique_socket_name()) {
    // The pane keeps exactly its size (no status line takes a row) and its last picture and
    // exit status after its program has ended.
    configuration_ = (std::filesystem::temp_directory_path() / (socket_ + ".conf")).string();
    std::ofstream(configuration_) << "set -g status off\n"
                                     "set -g remain-on-exit on\n"
                                     "set -g history-limit 100\n";
    std::vector<std::string> arguments = {"new-session", "-d",
                                          "-s",          "garvok",
                                          "-x",          std::to_string(columns),
                                          "-y",          std::to_string(rows),
                                          "--",          "env",
                                          "-u",          "TMUX",
                                          "-u",          "TMUX_PANE"};
    for (const std::string& change : environment) {
        if (change.find('=') == std::string::npos) {
            arguments.insert(arguments.end(), {"-u", change});
        }
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos) {
            arguments.push_back(change);
        }
    }
    arguments.insert(arguments.end(), command.begin(), command.end());
    int status = -1;
    tmux(arguments, &status);
    if (status != 0) {
        failure_ =
            "tmux new-session failed with status " + std::to_string(status) + " (package tmux)";
        return;
    }
    // The server answers for its pane: it is up, and the pane is running.
    const std::vector<std::string> server = words(tmux({"display", "-p", "#{pid} #{pane_pid}"}));
    if (server.size() != 2) {
        failure_ = "the tmux server does not answer for its pane";
        return;
    }
    server_pid_ = static_cast<pid_t>(std::stol(server[0]));
}

TmuxPane::~TmuxPane() {
    int status = -1;
    tmux({"kill-server"}, &status);
    if (server_pid_ > 0) {
        const auto give_up = Clock::now() + 5s;
        while (process_running(server_pid_) && Clock::now() < give_up) {
            std::this_thread::sleep_for(10ms);
        }
        if (process_running(server_pid_)) {
            kill(server_pid_, SIGKILL);
        }
    }
    std::filesystem::remove(configuration_);
}

std::string TmuxPane::tmux(const std::vector<std::string>& arguments, int* status) const {
    std::vector<std::string> line = {"tmux", "-L", socket_, "-f", configuration_};
    line.insert(line.end(), arguments.begin(), arguments.end());
    int ignored = -1;
    return run_program(line, status != nullptr ? *status : ignored);
}

std::string TmuxPane::capture(int history_lines) const {
    return tmux(
        {"capture-pane", "-e", "-p", "-N", "-t", "garvok", "-S", std::to_string(-history_lines)});
}

PaneState TmuxPane::state() const {
    const std::vector<std::string> fields =
        words(tmux({"display", "-p", "-t", "garvok",
                    "#{pane_dead} #{alternate_on} #{cursor_flag} #{pane_pid} #{pane_width} "
                    "#{pane_height} status=#{pane_dead_status} signal=#{pane_dead_signal}"}));
    PaneState state;
    if (fields.size() < 6) {
        return state;
    }
    state.dead = fields[0] == "1";
    state.alternate_screen = fields[1] == "1";
    state.cursor_shown = fields[2] == "1";
    state.pid = static_cast<pid_t>(std::stol(fields[3]));
    state.width = std::stoi(fields[4]);
    state.height = std::stoi(fields[5]);
    // Each of the last two is empty until tmux knows it.
    if (fields.size() == 8 && fields[6].size() > 7) {
        state.dead_status = std::stoi(fields[6].substr(7));
    }
    if (fields.size() == 8 && fields[7].size() > 7) {
        state.dead_signal = std::stoi(fields[7].substr(7));
    }
    return state;
}

void TmuxPane::send_keys(const std::vector<std::string>& names) const {
    std::vector<std::string> arguments = {"send-keys", "-t", "garvok"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    tmux(arguments);
}

void TmuxPane::send_literal(const std::string& text) const {
    tmux({"send-keys", "-t", "garvok", "-l", text});
}

void TmuxPane::resize(int columns, int rows) const {
    tmux({"resize-window", "-t", "garvok", "-x", std::to_string(columns), "-y",
          std::to_string(rows)});
}

bool TmuxPane::wait_for_capture(const std::function<bool(const std::string&)>& holds,
                                std::chrono::milliseconds timeout, std::string& last) const {
    const auto give_up = Clock::now() + timeout;
    for (;;) {
        last = capture();
        if (holds(last)) {
            return true;
        }
        if (Clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

bool TmuxPane::wait_for_state(const std::function<bool(const PaneState&)>& holds,
                              std::chrono::milliseconds timeout, PaneState& last) const {
    const auto give_up = Clock::now() + timeout;
    for (;;) {
        last = state();
        if (holds(last)) {
            return true;
        }
        // tmux before 3.5 can miss its pane's exit when the program ends while libutempter's
        // own SIGCHLD handler is in (tmux issue 311): the pane's output has closed, the program
        // waits as a zombie, and the server never learns its status. Another SIGCHLD makes the
        // server collect it.
        if (last.dead && !last.ended() && server_pid_ > 0) {
            kill(server_pid_, SIGCHLD);
        }
        if (Clock::now() >= give_up) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<pid_t> child_processes(pid_t pid) {
    const std::string path =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    std::ifstream in(path);
    std::vector<pid_t> children;
    for (long child = 0; in >> child;) {
        children.push_back(static_cast<pid_t>(child));
    }
    return children;
}

std::optional<char> process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    // pid (name) STATE ...: the name may hold blanks and parentheses, so look after the last.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return std::nullopt;
    }
    return line[close + 2];
}

}  // namespace garvok::test
