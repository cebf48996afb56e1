// Both programs under the system's limits, each set in a child shell as a user sets it (ulimit):
// memory that runs out while a recording is read, a file that may grow no more, too few file
// descriptors for a window. Each end is one line that says why, with the status for it; no
// signal ends a program without a word.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_text.h"

// The sanitizers' build cannot live under two of these limits: the address sanitizer reserves
// far more address space than the limit on memory allows, and the undefined behaviour
// sanitizer tests memory through a pipe of its own, which four descriptors leave no room for.
#include "tests/support/address_sanitizer.h"
#ifdef GARVOK_ADDRESS_SANITIZER
#define GARVOK_ADDRESS_SPACE_RESERVED 1
#endif

namespace garvok {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct LimitCase {
    const char* what;
    std::string command;  // run by sh in the scratch folder, its standard error to err.txt
    int status;
    std::string said;
    bool sanitizers_fail = false;  // a limit the sanitizers' runtime cannot live under
};

// No display, no sound device: what a window would need fails, and nothing plays aloud.
const std::string kNoDisplay =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
    "SDL_AUDIODRIVER=dummy ";

TEST(ProcessLimits, EachEndUnderALimitIsOneLineThatSaysWhy) {
    const std::string replay = test::shell_quoted(GARVOK_REPLAY);
    const std::string garvok = test::shell_quoted(GARVOK_EXECUTABLE);
    // Eight million keys: far more room than 100 MB leaves for them, and no file to hold them.
    const std::string many_keys = "yes 'at 5 key a' | head -n 8000000 | ";
    const std::vector<LimitCase> cases = {
        {"a recording too large for the memory, replayed",
         many_keys + "(ulimit -v 100000; exec " + replay + " - >/dev/null)", 1,
         "garvok-replay: out of memory, the program cannot go on\n", true},
        {"a recording too large for the memory, watched",
         many_keys + "(ulimit -v 100000; exec " + kNoDisplay + garvok + " --watch -)", 1,
         "garvok: out of memory, the program cannot go on\n", true},
        // A 512-byte limit (sh counts in blocks of 512 bytes).
        {"a log past the size limit", "ulimit -f 1; exec " + replay + " long.txt >log.txt", 2,
         "garvok-replay: cannot write the log: File too large\n"},
        {"a dump past the size limit", "ulimit -f 1; exec " + replay + " dump.txt >/dev/null", 2,
         "garvok-replay: dump.txt:1: cannot write board.txt: File too large\n"},
        {"a window without file descriptors to open it",
         "ulimit -n 4 && exec " + kNoDisplay + garvok + " --mute", 1,
         "garvok: cannot open a window: Too many open files (at most 4 at once)\n", true},
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("garvok-limits-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "long.txt") << "at 100 key space\nstop 600000\n";
    std::ofstream(dir / "dump.txt") << "at 100 dump board.txt\nat 200 key esc\n";
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef GARVOK_ADDRESS_SPACE_RESERVED
        if (c.sanitizers_fail) {
            continue;
        }
#endif
        // The program is left only the standard three descriptors (one the test's own may
        // hold is closed), so that a limit of four leaves it one.
        const std::string command = "cd " + test::shell_quoted(dir.string()) +
                                    " && exec 2>err.txt </dev/null 3>&- && " + c.command;
        const int raw = std::system(("sh -c " + test::shell_quoted(command)).c_str());
        EXPECT_TRUE(WIFEXITED(raw)) << raw;
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        EXPECT_EQ(read_file(dir / "err.txt"), c.said);
    }
    // What was written up to the limit stays, cut at the limit.
    EXPECT_EQ(std::filesystem::file_size(dir / "log.txt"), 512u);
    EXPECT_EQ(read_file(dir / "log.txt").substr(0, 12), "0.000 start\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace garvok
