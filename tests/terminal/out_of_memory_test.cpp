// garvok --terminal running out of memory once it has taken the terminal, for real: each run
// in a pty of its own, under a limit on its address space set in the child before exec, from
// too little for anything upwards until one runs out after entering the game's screen. That
// run must give the terminal back exactly as it had it (the normal screen, the cursor shown,
// the pty's modes as they were) and only then say `garvok: out of memory, ...`, with status 1.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// The address sanitizer reserves far more address space than the limit allows.
#include "tests/support/address_sanitizer.h"
#ifdef GARVOK_ADDRESS_SANITIZER
#define GARVOK_ADDRESS_SPACE_RESERVED 1
#endif

namespace garvok {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct LimitedRun {
    std::string output;          // all the program wrote to the pty
    std::optional<int> status;   // none when a signal ended it
    bool still_playing = false;  // and was ended by the test
    termios modes_before{};
    termios modes_after{};
};

// garvok --terminal --mute in a 320 x 100 pty, its address space limited to `kib`; ended by
// SIGTERM if it still plays after two seconds.
LimitedRun run_limited(rlim_t kib) {
    LimitedRun run;
    int far = -1;
    int near = -1;
    winsize size{};
    size.ws_col = 320;
    size.ws_row = 100;
    if (openpty(&far, &near, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pty: " << std::strerror(errno);
        return run;
    }
    tcgetattr(near, &run.modes_before);
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        ioctl(near, TIOCSCTTY, 0);
        dup2(near, 0);
        dup2(near, 1);
        dup2(near, 2);
        close(far);
        close(near);
        const rlimit limit{kib * 1024, kib * 1024};
        setrlimit(RLIMIT_AS, &limit);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("COLORTERM");
        execl(GARVOK_EXECUTABLE, GARVOK_EXECUTABLE, "--terminal", "--mute",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto give_up = Clock::now() + 2s;
    int raw = 0;
    bool ended = false;
    while (!ended) {
        pollfd readable{far, POLLIN, 0};
        if (poll(&readable, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t length = read(far, buffer, sizeof buffer);
            if (length > 0) {
                run.output.append(buffer, static_cast<std::size_t>(length));
            }
        }
        ended = waitpid(child, &raw, WNOHANG) == child;
        if (!ended && Clock::now() > give_up) {
            kill(child, SIGTERM);
            waitpid(child, &raw, 0);
            ended = true;
            run.still_playing = true;
        }
    }
    // What it wrote last, its message among it.
    for (pollfd readable{far, POLLIN, 0}; poll(&readable, 1, 50) > 0;) {
        char buffer[4096];
        const ssize_t length = read(far, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        run.output.append(buffer, static_cast<std::size_t>(length));
    }
    if (!run.still_playing && WIFEXITED(raw)) {
        run.status = WEXITSTATUS(raw);
    }
    tcgetattr(near, &run.modes_after);
    close(far);
    close(near);
    return run;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

constexpr std::string_view kEnterScreen = "\x1b[?1049h";
constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
constexpr std::string_view kSaid = "garvok: out of memory, the program cannot go on\r\n";

TEST(TerminalOutOfMemory, TheTerminalIsGivenBackBeforeTheOneLineThatSaysSo) {
#ifdef GARVOK_ADDRESS_SPACE_RESERVED
    GTEST_SKIP() << "the address sanitizer cannot run under a limit on the address space";
#endif
    std::string tried;
    for (rlim_t kib = 8000; kib <= 96000; kib += 500) {
        const LimitedRun run = run_limited(kib);
        const std::size_t entered = run.output.find(kEnterScreen);
        tried += " " + std::to_string(kib) + (entered != std::string::npos ? "+" : "");
        if (run.still_playing) {
            break;  // enough to play: the limit is past every allocation
        }
        // Ran out before it took the terminal: said as the limit allows (the dynamic loader's
        // word, or garvok's line), or not at all where libtinfo's own reading of the terminal's
        // entry crashes for want of memory.
        if (entered == std::string::npos) {
            continue;
        }
        SCOPED_TRACE("limited to " + std::to_string(kib) + " KiB");
        EXPECT_EQ(run.status, 1);
        const std::size_t left = run.output.rfind(kLeaveScreen);
        ASSERT_NE(left, std::string::npos) << "the game's screen was never left";
        // The normal screen, the cursor shown, and only then the one line.
        EXPECT_NE(run.output.find("\x1b[?25h", entered), std::string::npos);
        EXPECT_EQ(run.output.substr(left + kLeaveScreen.size()), kSaid);
        EXPECT_TRUE(same_modes(run.modes_before, run.modes_after)) << "the pty's modes changed";
        return;
    }
    ADD_FAILURE() << "no limit ran out of memory after the terminal was taken; tried (KiB, + "
                     "where the game's screen was entered):"
                  << tried;
}

}  // namespace
}  // namespace garvok
