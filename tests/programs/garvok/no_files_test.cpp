// garvok run without options writes no file: with no sound server and a fresh home folder, the
// window, the terminal and watching leave the home folder, the runtime folder and /tmp as they
// were. What would write there is libpulse, which SDL's look for a sound device reaches: a
// control run of that look alone, in the same environment, first shows that it does write
// there, so that the test meets the real probe.

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every path under `folder`, links as links, with what a link points to.
std::set<std::string> tree(const fs::path& folder) {
    std::set<std::string> paths;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string entry = it->path().string();
        if (it->is_symlink()) {
            entry += " -> " + fs::read_symlink(it->path(), error).string();
        }
        paths.insert(entry);
    }
    return paths;
}

// libpulse's folders in /tmp, by name.
std::set<std::string> pulse_folders_in_tmp() {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it("/tmp", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("pulse-", 0) == 0) {
            names.insert(it->path().string());
        }
    }
    return names;
}

// Where a `*-runtime` link in this pulse folder leads.
std::set<std::string> runtime_links_in(const fs::path& pulse_folder) {
    std::set<std::string> targets;
    std::error_code error;
    for (fs::directory_iterator it(pulse_folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_symlink()) {
            targets.insert(fs::read_symlink(it->path(), error).string());
        }
    }
    return targets;
}

// Where the `*-runtime` links of other programs' pulse folders lead: those of this test's own
// home folder, and those of the home folders that other tests make in /tmp (tests run beside
// this one), but not those in `ours`.
std::set<std::string> others_runtime_links(const fs::path& ours) {
    std::set<std::string> targets;
    if (const char* home = std::getenv("HOME")) {
        targets.merge(runtime_links_in(fs::path(home) / ".config/pulse"));
    }
    std::error_code error;
    for (fs::directory_iterator it("/tmp", error), end; !error && it != end; it.increment(error)) {
        if (it->path() == ours || !it->is_directory(error)) {
            continue;
        }
        targets.merge(runtime_links_in(it->path() / ".config/pulse"));
        std::error_code inner;
        for (fs::directory_iterator home(it->path(), inner), none; !inner && home != none;
             home.increment(inner)) {
            targets.merge(runtime_links_in(home->path() / ".config/pulse"));
        }
    }
    return targets;
}

// The pulse folders that came in /tmp since `before`, less those another program keeps its
// link to (libpulse makes its folder in /tmp only as the target of such a link).
std::set<std::string> new_pulse_folders(const std::set<std::string>& before, const fs::path& ours) {
    const std::set<std::string> others = others_runtime_links(ours);
    std::set<std::string> came;
    for (const std::string& folder : pulse_folders_in_tmp()) {
        if (!before.contains(folder) && !others.contains(folder)) {
            came.insert(folder);
        }
    }
    return came;
}

std::string listed(const std::set<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) {
        text += "\n  " + path;
    }
    return text.empty() ? " nothing" : text;
}

// The environment of a machine with no sound server: a fresh home, with or without a runtime
// folder, nothing steering libpulse or SDL's choice of a sound driver.
struct Machine {
    const char* name;
    bool runtime_folder;  // XDG_RUNTIME_DIR set, to a folder of its own
};

void PrintTo(const Machine& machine, std::ostream* out) {
    *out << machine.name;
}

class NoFilesWritten : public ::testing::TestWithParam<Machine> {
protected:
    void SetUp() override {
        if (getuid() != 0 && fs::exists("/usr/bin/pulseaudio")) {
            GTEST_SKIP() << "a PulseAudio daemon is installed here, which libpulse may start "
                            "for this user, and whose files are its own";
        }
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        scratch_ = fs::path(testing::TempDir()) /
                   ("garvok-no-files-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "home");
        fs::create_directories(scratch_ / "runtime");
        fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
        environment_ = {"HOME=" + (scratch_ / "home").string(),
                        "DISPLAY=" + x_.display(),
                        "WAYLAND_DISPLAY",
                        "SDL_VIDEODRIVER=x11",
                        "SDL_AUDIODRIVER",
                        "AUDIODEV",
                        "PULSE_SERVER",
                        "PULSE_RUNTIME_PATH",
                        "PULSE_CLIENTCONFIG",
                        "PULSE_COOKIE",
                        "XDG_CONFIG_HOME",
                        "TMPDIR",
                        "SSH_CONNECTION",
                        "SSH_TTY",
                        "TERM=xterm-256color",
                        GetParam().runtime_folder
                            ? "XDG_RUNTIME_DIR=" + (scratch_ / "runtime").string()
                            : std::string("XDG_RUNTIME_DIR")};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
        environment_.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(scratch_, error);
    }

    // The folders the program may write to: the fresh home and runtime folders.
    std::set<std::string> written() const {
        std::set<std::string> paths = tree(scratch_ / "home");
        paths.merge(tree(scratch_ / "runtime"));
        return paths;
    }

    // SDL's look for a sound device alone, in a process of its own with this environment.
    void probe_sound_as_sdl_does() {
        const pid_t child = fork();
        if (child == 0) {
            for (const std::string& change : environment_) {
                const std::size_t equals = change.find('=');
                if (equals == std::string::npos) {
                    unsetenv(change.c_str());
                } else {
                    setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
                }
            }
            unsetenv("LD_PRELOAD");
            SDL_InitSubSystem(SDL_INIT_AUDIO);
            SDL_Quit();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        waitpid(child, &status, 0);
    }

    // Undoes what a run wrote: the home and runtime folders emptied, and the folders in /tmp
    // that the home folder's links lead to (libpulse's, made for that run) removed.
    void clear_written() {
        std::error_code error;
        for (const std::string& folder : runtime_links_in(scratch_ / "home/.config/pulse")) {
            if (folder.rfind("/tmp/pulse-", 0) == 0) {
                fs::remove_all(folder, error);
            }
        }
        for (const char* folder : {"home", "runtime"}) {
            for (fs::directory_iterator it(scratch_ / folder, error), end; !error && it != end;
                 it.increment(error)) {
                fs::remove_all(it->path(), error);
            }
        }
    }

    void press_escape_until_ended(ChildProcess& garvok, const std::string& what) {
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        ASSERT_TRUE(window.has_value()) << what << ": " << garvok.standard_error();
        std::optional<int> status;
        for (int i = 0; i < 30 && !status; ++i) {
            x_.run("xdotool windowfocus " + std::to_string(*window) + " key Escape");
            status = garvok.wait_exit(300ms);
        }
        EXPECT_EQ(status, 0) << what << ": " << garvok.standard_error();
    }

    // The window: ended with ESC, or (watching) by the end of the recording.
    void run_window(const std::vector<std::string>& arguments, const std::string& what) {
        ChildProcess garvok(GARVOK_EXECUTABLE, arguments, environment_);
        if (arguments.empty()) {
            press_escape_until_ended(garvok, what);
        } else {
            EXPECT_EQ(garvok.wait_exit(30s), 0) << what << ": " << garvok.standard_error();
        }
    }

    // garvok --terminal on a pseudo-terminal of 80 x 25 cells whose output is read and dropped,
    // ESC typed once it has drawn something, until it ends.
    void run_terminal(const std::string& what) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            variables.emplace_back(*entry);
        }
        for (const std::string& change : environment_) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(variables, [&](const std::string& old) {
                return old.substr(0, old.find('=')) == name;
            });
            if (change.find('=') != std::string::npos) {
                variables.push_back(change);
            }
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
        std::string program = GARVOK_EXECUTABLE;
        std::string option = "--terminal";
        std::vector<char*> argv = {program.data(), option.data(), nullptr};
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        int terminal = -1;
        const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
        if (child == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ASSERT_GT(child, 0) << "no pseudo-terminal";
        std::optional<int> status;
        bool drawn = false;
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        auto next_escape = std::chrono::steady_clock::now();
        while (!status && std::chrono::steady_clock::now() < give_up) {
            pollfd readable{terminal, POLLIN, 0};
            if (poll(&readable, 1, 50) > 0) {
                std::array<char, 4096> buffer{};
                drawn = read(terminal, buffer.data(), buffer.size()) > 0 || drawn;
            }
            if (drawn && std::chrono::steady_clock::now() >= next_escape) {
                const char escape = '\x1b';
                EXPECT_EQ(write(terminal, &escape, 1), 1);
                next_escape = std::chrono::steady_clock::now() + 300ms;
            }
            int raw = 0;
            if (waitpid(child, &raw, WNOHANG) == child) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            }
        }
        if (!status) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        close(terminal);
        EXPECT_EQ(status, 0) << what;
    }

    XServer x_;
    fs::path scratch_;
    std::vector<std::string> environment_;
};

TEST_P(NoFilesWritten, TheWindowTheTerminalAndWatchingLeaveHomeAndTmpAsTheyWere) {
    // The control: SDL's own look for a sound device writes here, through libpulse.
    const std::set<std::string> before_tmp = pulse_folders_in_tmp();
    ASSERT_NO_FATAL_FAILURE(probe_sound_as_sdl_does());
    const std::set<std::string> control_wrote = written();
    const std::set<std::string> control_tmp = new_pulse_folders(before_tmp, scratch_);
    clear_written();
    ASSERT_FALSE(control_wrote.empty())
        << "SDL's look for a sound device wrote nothing in this environment: it does not reach "
           "libpulse here, and the test would prove nothing";
    if (!GetParam().runtime_folder) {
        EXPECT_FALSE(control_tmp.empty()) << "libpulse made no folder in /tmp";
    }
    ASSERT_EQ(written(), std::set<std::string>{});

    const fs::path recording = scratch_ / "recording.txt";
    // A match, its verdict, and the key that leaves it: watching ends with the program.
    std::ofstream(recording) << "clock 10:00:00.00\nat 500 key space\nat 1500 key esc\n"
                                "at 4000 key esc\n";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        bool terminal;
    } runs[] = {
        {"garvok", {}, false},
        {"garvok --terminal", {"--terminal"}, true},
        {"garvok --watch", {"--watch", recording.string()}, false},
    };
    for (const auto& run : runs) {
        // Other programs on this machine (other tests) may make pulse folders in /tmp meanwhile,
        // and remove the home folder that links to them: while one comes, the run is made
        // again, at most three times. The program's own would come every time, with its link
        // in the home folder.
        std::set<std::string> came;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::set<std::string> before = pulse_folders_in_tmp();
            if (run.terminal) {
                run_terminal(run.what);
            } else {
                run_window(run.arguments, run.what);
            }
            const std::set<std::string> wrote = written();
            came = new_pulse_folders(before, scratch_);
            EXPECT_EQ(wrote, std::set<std::string>{})
                << run.what << " wrote" << listed(wrote) << "\n(SDL's probe alone wrote"
                << listed(control_wrote) << ")";
            clear_written();
            if (!wrote.empty() || came.empty()) {
                break;
            }
        }
        EXPECT_TRUE(came.empty()) << run.what << " made in /tmp" << listed(came);
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, NoFilesWritten,
                         ::testing::Values(Machine{"WithoutARuntimeFolder", false},
                                           Machine{"WithARuntimeFolder", true}),
                         [](const auto& machine) { return std::string(machine.param.name); });

}  // namespace

}  // namespace garvok
