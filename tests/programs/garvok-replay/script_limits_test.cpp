// garvok-replay's limits as a process: a script is held in less memory than its text, and input
// that is no script (an endless line, an endless pipe) is refused early, in one line, without
// being held. Memory is the child's own peak resident size, as the kernel counts it, beyond that
// of a tiny run; the bounds are generous, the measures themselves belong to the benchmarks.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/replay_runs.h"

// The address sanitizer's allocator pads every block and keeps shadow memory besides, so that
// a resident size says nothing of what the program itself holds.
#include "tests/support/address_sanitizer.h"
#ifdef GARVOK_ADDRESS_SANITIZER
#define GARVOK_MEMORY_PADDED 1
#endif

extern char** environ;

namespace garvok {
namespace {

using test::read_file;
using test::scratch_directory;

struct MeasuredRun {
    int status = -1;
    std::string err;
    long peak_kib = 0;  // the child's largest resident size
};

// Starts a program with standard input from `input_fd`, output to /dev/null and standard error
// to `err_path`; -1 when it could not be started.
pid_t spawn(const std::vector<std::string>& arguments, int input_fd,
            const std::filesystem::path& err_path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

MeasuredRun finish(pid_t pid, const std::filesystem::path& err_path) {
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_kib = usage.ru_maxrss;  // in KiB on Linux
    run.err = read_file(err_path);
    return run;
}

// garvok-replay on a script file, with nothing on standard input.
MeasuredRun measure_replay(const std::filesystem::path& script, const std::filesystem::path& dir) {
    const int nothing = ::open("/dev/null", O_RDONLY);
    const auto err_path = dir / "stderr.txt";
    const pid_t pid = spawn({GARVOK_REPLAY, script.string()}, nothing, err_path);
    ::close(nothing);
    return finish(pid, err_path);
}

// garvok-replay reading `yes LINE` on standard input: an endless pipe of the same line.
MeasuredRun measure_replay_of_endless(const std::string& line, const std::filesystem::path& dir) {
    int pipe_ends[2] = {-1, -1};
    if (::pipe(pipe_ends) != 0) {
        return {};
    }
    // yes writes into the pipe; garvok-replay reads the other end.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string yes = "yes";
    std::string yes_line = line;
    char* yes_argv[] = {yes.data(), yes_line.data(), nullptr};
    pid_t writer = -1;
    const bool writing = posix_spawnp(&writer, "yes", &actions, nullptr, yes_argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    const auto err_path = dir / "stderr.txt";
    const pid_t reader = writing ? spawn({GARVOK_REPLAY, "-"}, pipe_ends[0], err_path) : -1;
    ::close(pipe_ends[0]);
    const MeasuredRun run = finish(reader, err_path);
    if (writing) {
        // Once garvok-replay has gone, yes ends by SIGPIPE at its next write; ended here in case
        // it has not yet.
        ::kill(writer, SIGTERM);
        ::waitpid(writer, nullptr, 0);
    }
    return run;
}

// A recording's kind of script: the title's space bar, then a lane change every 1.337 s, for
// about `bytes` bytes; it stops after a second, so that reading it is what the run costs.
std::string long_key_script(std::size_t bytes) {
    std::string script = "stop 1000\nat 100 key space\n";
    std::int64_t microseconds = 2'000'000;
    char line[64];
    while (script.size() < bytes) {
        const int length = std::snprintf(line, sizeof line, "at %lld.%03lld key space\n",
                                         static_cast<long long>(microseconds / 1000),
                                         static_cast<long long>(microseconds % 1000));
        script.append(line, static_cast<std::size_t>(length));
        microseconds += 1'337'123;
    }
    return script;
}

constexpr long kKiB = 1024;

// The peak of a run that holds next to nothing, to measure the others from.
long tiny_run_peak_kib(const std::filesystem::path& dir) {
    std::ofstream(dir / "tiny.txt") << "stop 1000\nat 100 key space\n";
    const MeasuredRun tiny = measure_replay(dir / "tiny.txt", dir);
    EXPECT_EQ(tiny.status, 3) << tiny.err;
    return tiny.peak_kib;
}

TEST(ScriptLimits, ALongScriptOfKeysIsHeldInLessThanTwiceItsSize) {
    const auto dir = scratch_directory("long-script");
    const long tiny_kib = tiny_run_peak_kib(dir);
    constexpr std::size_t kScriptBytes = std::size_t{4} << 20;
    const std::string script = long_key_script(kScriptBytes);
    std::ofstream(dir / "long.txt") << script;
    const MeasuredRun run = measure_replay(dir / "long.txt", dir);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "");
    const long held_kib = run.peak_kib - tiny_kib;
    std::filesystem::remove_all(dir);
#ifdef GARVOK_MEMORY_PADDED
    GTEST_SKIP() << "held " << held_kib << " KiB, padded by the sanitizer";
#endif
    EXPECT_LT(held_kib, 2 * static_cast<long>(script.size()) / kKiB)
        << "a script of " << script.size() / kKiB << " KiB took " << held_kib
        << " KiB more than a tiny one";
}

TEST(ScriptLimits, AnEndlessLineIsRefusedInOneLineWithoutBeingHeld) {
    const auto dir = scratch_directory("endless-line");
    const long tiny_kib = tiny_run_peak_kib(dir);
    const MeasuredRun run = measure_replay("/dev/zero", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("garvok-replay: /dev/zero:1: longer than a script line can be (16384 "
                            "bytes): \\x00",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_LT(run.peak_kib - tiny_kib, 16 * kKiB);
    std::filesystem::remove_all(dir);
}

// Comment lines take no room, so only the length of the whole text can end this one.
TEST(ScriptLimits, AnEndlessPipeOfLinesIsRefusedOnceLongerThanAScript) {
    const auto dir = scratch_directory("endless-pipe");
    const long tiny_kib = tiny_run_peak_kib(dir);
    const MeasuredRun run = measure_replay_of_endless("# more", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "garvok-replay: standard input: longer than a script can be (256 MiB)\n");
    EXPECT_LT(run.peak_kib - tiny_kib, 16 * kKiB);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace garvok
