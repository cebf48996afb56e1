/*
 * Gives tests two ways to run a replay script. The in-process one parses the text and returns
 * status and log, and can leave the screen in a display the caller owns. The other writes the
 * script to a directory, runs the command through the shell and reads its two output streams back
 * from files there.
 */
#pragma once

// Running the replay runner from tests: in-process with a collected log, or as the real
// garvok-replay command with its output and exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "tests/support/collecting_log.h"

namespace garvok::test {

struct ReplayRun {
    int status = -1;
    CollectingLog log;
};

inline ReplayRun replay(const std::string& script_text, Display& display) {
    ReplayRun run;
    const ReplayScript script = parse_replay_script(script_text);
    run.status = run_replay(script, run.log, display);
    return run;
}

inline ReplayRun replay(const std::string& script_text) {
    Display display;
    return replay(script_text, display);
}

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as written; a file that cannot be opened reads as an empty
    // string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A fresh directory for one test's files.
inline std::filesystem::path scratch_directory(const std::string& name) {
    // The process id keeps test processes running at once apart; a name used twice in one process
    // gets the same directory, emptied again.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("garvok-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs garvok-replay on a script written to `dir`.
inline CommandRun run_replay_command(const std::string& script_text,
                                     const std::filesystem::path& dir) {
    const auto script = dir / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the command starts.
    std::ofstream(script) << script_text;
    const auto out = dir / "stdout.txt";
    const auto err = dir / "stderr.txt";
    const std::string command = std::string("'") + GARVOK_REPLAY + "' '" + script.string() +
                                "' >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CommandRun run;
    // The raw value is a wait status, not an exit code: an exit with 2 must be unpacked to give 2.
    // Anything but a normal exit of the shell gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}

}  // namespace garvok::test
