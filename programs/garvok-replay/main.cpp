// garvok-replay SCRIPT: runs the real program on a virtual clock, driven by a script of timed
// keys, and writes the screens and the event log it asks for.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "programs/garvok-replay/replay_runner.h"

int main(int argc, char** argv) {
    using namespace garvok;
    if (argc != 2) {
        std::fprintf(stderr, "usage: garvok-replay SCRIPT\n");
        return kReplayScriptError;
    }
    // A directory opens as a stream that reads nothing; it is not an empty script.
    std::error_code not_a_directory;
    std::ifstream file(argv[1], std::ios::binary);
    if (!file || std::filesystem::is_directory(argv[1], not_a_directory)) {
        std::fprintf(stderr, "garvok-replay: cannot read %s\n", argv[1]);
        return kReplayScriptError;
    }
    std::ostringstream text;
    text << file.rdbuf();
    try {
        const ReplayScript script = parse_replay_script(text.str(), argv[1]);
        StreamReplayLog log(stdout);
        return run_replay(script, log);
    } catch (const ReplayScriptError& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "garvok-replay: %s\n", error.message.c_str());
        return kReplayScriptError;
    }
}
