// garvok's command line, run for real: arguments in, exit status, the stream written to and its
// first line out. With no display to open, any attempt at a window would fail with status 1, so
// the statuses 0 and 2 show that none was opened.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_text.h"

namespace garvok {

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string second_line(const std::string& text) {
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : test::first_line(text.substr(end + 1));
}

Outcome run_garvok(const std::vector<std::string>& arguments) {
    const std::string base = testing::TempDir() + "garvok-cli-" + std::to_string(getpid());
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " +
        test::shell_quoted(GARVOK_EXECUTABLE);
    for (const std::string& argument : arguments) {
        command += " " + test::shell_quoted(argument);
    }
    command += " >" + test::shell_quoted(base + ".out") + " 2>" +
               test::shell_quoted(base + ".err") + " </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_file(base + ".out");
    outcome.err = read_file(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return outcome;
}

enum class Stream { Out, Err };

struct Case {
    std::vector<std::string> arguments;
    int status;
    Stream stream;
    std::string first_line;  // exactly, or its start when `prefix`
    bool prefix = false;
};

constexpr const char* kHint = "Try 'garvok --help' for more information.";

const std::string kVersionLine = std::string("garvok ") + GARVOK_VERSION;

TEST(GarvokCommandLine, AnswersEachCommandLineWithItsStatusStreamAndFirstLine) {
    const std::string kTemp = testing::TempDir();
    const std::vector<Case> cases = {
        {{"--help"}, 0, Stream::Out, "Usage: garvok [OPTION]..."},
        {{"-h"}, 0, Stream::Out, "Usage: garvok [OPTION]..."},
        {{"--mute", "--help", "--scale", "2"}, 0, Stream::Out, "Usage: garvok [OPTION]..."},
        {{"--version"}, 0, Stream::Out, kVersionLine},
        {{"-V"}, 0, Stream::Out, kVersionLine},
        {{"--vers"}, 0, Stream::Out, kVersionLine},
        {{"--bogus"}, 2, Stream::Err, "garvok: unknown or ambiguous option '--bogus'"},
        {{"--m"}, 2, Stream::Err, "garvok: unknown or ambiguous option '--m'"},
        {{"-q"}, 2, Stream::Err, "garvok: unknown option '-q'"},
        {{"--mute=yes"}, 2, Stream::Err, "garvok: option '--mute' takes no value"},
        {{"--scale"}, 2, Stream::Err, "garvok: option '--scale' needs a value"},
        {{"--record"}, 2, Stream::Err, "garvok: option '--record' needs a value"},
        {{"--scale", "9"},
         2,
         Stream::Err,
         "garvok: --scale wants a whole number from 1 to 8, not '9'"},
        {{"--scale", "0"},
         2,
         Stream::Err,
         "garvok: --scale wants a whole number from 1 to 8, not '0'"},
        {{"--scale=2x"},
         2,
         Stream::Err,
         "garvok: --scale wants a whole number from 1 to 8, not '2x'"},
        // What a terminal would take as a command is shown escaped.
        {{"--scale", "\x1b[2J"},
         2,
         Stream::Err,
         "garvok: --scale wants a whole number from 1 to 8, not '\\x1b[2J'"},
        {{"play"}, 2, Stream::Err, "garvok: unexpected argument 'play' (garvok takes none)"},
        // An argument before an option is named as given, whatever the option after it.
        {{"play", "--scale"},
         2,
         Stream::Err,
         "garvok: unexpected argument 'play' (garvok takes none)"},
        {{"--record="}, 2, Stream::Err, "garvok: option '--record' needs a file name"},
        {{"--record", "same.txt", "--log", "same.txt"},
         2,
         Stream::Err,
         "garvok: --record and --log name the same file 'same.txt'"},
        // One file by two names: found once both are open, before any window.
        {{"--record", kTemp + "./garvok-cli-same.txt", "--log", kTemp + "garvok-cli-same.txt"},
         2,
         Stream::Err,
         "garvok: --record and --log name the same file"},
        {{"--record", "/no-such-directory/session.txt"},
         2,
         Stream::Err,
         std::string("garvok: cannot write '/no-such-directory/session.txt': ") +
             std::strerror(ENOENT)},
        // Good options, but no display: the platform fails, in a line of its own.
        {{"--mute", "--scale", "1", "--monochrome"}, 1, Stream::Err, "garvok: ", true},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments) {
            shown += " " + argument;
        }
        SCOPED_TRACE("garvok" + shown);
        const Outcome outcome = run_garvok(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        const std::string& written = c.stream == Stream::Out ? outcome.out : outcome.err;
        const std::string& silent = c.stream == Stream::Out ? outcome.err : outcome.out;
        if (c.prefix) {
            EXPECT_EQ(test::first_line(written).rfind(c.first_line, 0), 0u) << written;
        } else {
            EXPECT_EQ(test::first_line(written), c.first_line);
        }
        EXPECT_EQ(silent, "");
        // A bad command line, and only that, ends with the hint to try --help.
        const bool bad_command_line =
            c.status == 2 && c.first_line.find("cannot write") == std::string::npos;
        EXPECT_EQ(second_line(outcome.err) == kHint, bad_command_line) << outcome.err;
    }
    std::remove((kTemp + "garvok-cli-same.txt").c_str());
}

// A session refused after its files were opened has written nothing to them: what they held
// is still there.
TEST(GarvokCommandLine, ARefusedSessionLeavesTheFilesItNamesAsTheyWere) {
    const std::string kept = testing::TempDir() + "garvok-cli-kept.txt";
    const std::string other_name = testing::TempDir() + "garvok-cli-other-name.txt";
    std::remove(other_name.c_str());
    ASSERT_EQ(symlink(kept.c_str(), other_name.c_str()), 0) << std::strerror(errno);
    const std::vector<std::vector<std::string>> refused = {
        {"--record", kept, "--log", other_name},
        {"--log", kept, "--record", "/no-such-directory/session.txt"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        std::ofstream(kept) << "an earlier session\n";
        const Outcome outcome = run_garvok(arguments);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_EQ(read_file(kept), "an earlier session\n") << arguments[0] << " " << arguments[1];
    }
    std::remove(other_name.c_str());
    std::remove(kept.c_str());
}

TEST(GarvokCommandLine, HelpNamesEveryOption) {
    const Outcome outcome = run_garvok({"--help"});
    for (const char* option : {"--fullscreen", "--scale N", "--mute", "--monochrome",
                               "--record FILE", "--log FILE", "--help", "--version"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

}  // namespace

}  // namespace garvok
