// garvok's command line, run for real: arguments in, exit status, the stream written to and its
// first line out. With no display to open, any attempt at a window would fail with status 1, so
// the statuses 0 and 2 show that none was opened.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// No display to open a window on: SDL is asked for X11, which has no server to talk to.
const std::string kNoX11 =
    "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy";
// No display at all, as on a machine without one: no X, no Wayland, and no driver asked for.
const std::string kNoDisplay =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";

// garvok run with `environment`, a command that runs the program it is given.
Outcome run_garvok(const std::vector<std::string>& arguments,
                   const std::string& environment = kNoX11) {
    const std::string base = testing::TempDir() + "garvok-cli-" + std::to_string(getpid());
    std::string command = environment + " " + test::shell_quoted(GARVOK_EXECUTABLE);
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
        {{"--watch"}, 2, Stream::Err, "garvok: option '--watch' needs a value"},
        {{"--watch="}, 2, Stream::Err, "garvok: option '--watch' needs a file name"},
        {{"--watch", "a.txt", "--watch", "b.txt"},
         2,
         Stream::Err,
         "garvok: --watch is given twice; one recording is watched at a time"},
        {{"--watch", "a.txt", "--monochrome"},
         2,
         Stream::Err,
         "garvok: --monochrome is the recording's to say; --watch plays its machine"},
        {{"--watch", "same.txt", "--record", "same.txt"},
         2,
         Stream::Err,
         "garvok: --record would empty the recording --watch reads, 'same.txt'"},
        {{"--log", "same.txt", "--watch", "same.txt"},
         2,
         Stream::Err,
         "garvok: --log would empty the recording --watch reads, 'same.txt'"},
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

// A folder of its own for a test's files, empty at the start and removed at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(testing::TempDir() + name + "-" + std::to_string(getpid()) + "/") {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    void empty_out() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }
    // Each file in it, with what it holds.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            const std::string name = entry.path().filename().string();
            files[name] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry).string()
                                             : read_file(entry.path().string());
        }
        return files;
    }

private:
    std::string path_;
};

std::string joined(const std::vector<std::string>& arguments) {
    std::string text = "garvok";
    for (const std::string& argument : arguments) {
        text += " " + argument;
    }
    return text;
}

// A start that is refused, or that fails for want of a display, has created no file and
// changed none: an earlier recording is still there, whole, and a new name stays free.
TEST(GarvokStart, ARefusedOrFailedStartLeavesEveryFileAsItWasAndCreatesNone) {
    const ScratchFolder folder("garvok-cli-start");
    const std::string& dir = folder.path();
    const std::string kept = dir + "kept.txt";
    struct StartCase {
        std::vector<std::string> arguments;
        std::string environment;
        int status;
    };
    const std::vector<StartCase> cases = {
        {{"--record", kept}, kNoDisplay, 1},
        {{"--log", kept}, kNoDisplay, 1},
        {{"--record", kept, "--log", dir + "new.txt"}, kNoDisplay, 1},
        {{"--terminal", "--record", dir + "new.txt"}, kNoDisplay, 1},  // not a terminal
        {{"--record", dir + "new.txt", "--log", "/no-such-directory/session.txt"}, kNoX11, 2},
        {{"--log", kept, "--record", "/no-such-directory/session.txt"}, kNoX11, 2},
        // One file under two names, whether it is there already or not.
        {{"--record", kept, "--log", dir + "other-name.txt"}, kNoX11, 2},
        {{"--record", dir + "same.txt", "--log", dir + "./same.txt"}, kNoX11, 2},
        {{"--record", dir + "link.txt", "--log", dir + "target.txt"}, kNoX11, 2},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(joined(c.arguments));
        folder.empty_out();
        std::ofstream(kept) << "an earlier session\n";
        // A link to a file that is not there yet: writing to it would create that file.
        ASSERT_EQ(symlink("target.txt", (dir + "link.txt").c_str()), 0) << std::strerror(errno);
        ASSERT_EQ(symlink("kept.txt", (dir + "other-name.txt").c_str()), 0) << std::strerror(errno);
        const std::map<std::string, std::string> before = folder.files();
        const Outcome outcome = run_garvok(c.arguments, c.environment);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(folder.files(), before);
        EXPECT_EQ(read_file(kept), "an earlier session\n");
    }
}

// Every failure is one line (a bad command line adds the hint) of bounded length, and what it
// quotes from outside (SDL's reason repeating the driver asked for, a file name, an argument)
// shows no byte that a terminal would obey.
TEST(GarvokMessages, EachIsOneLineOfBoundedLengthWithForeignTextEscaped) {
    const std::string long_path = "/no-such-directory/" + std::string(100'000, 'n');
    const std::string shown_path = long_path.substr(0, 80) + "...";
    struct MessageCase {
        std::vector<std::string> arguments;
        std::string environment;
        int status;
        std::string said;  // what the first line must hold
    };
    const std::vector<MessageCase> cases = {
        {{},
         "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
             test::shell_quoted("SDL_VIDEODRIVER=x\x1b]0;T\a\x1b[2J"),
         1,
         "garvok: cannot open a window: x\\x1b]0;T\\x07\\x1b[2J"},
        {{},
         "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy " +
             test::shell_quoted("SDL_VIDEODRIVER=" + std::string(100'000, 'v')),
         1,
         "garvok: cannot open a window: " + std::string(200, 'v') + "..."},
        {{"--record", long_path},
         kNoX11,
         2,
         "garvok: cannot write '" + shown_path + "': " + std::strerror(ENAMETOOLONG)},
        {{"--log", long_path},
         kNoX11,
         2,
         "garvok: cannot write '" + shown_path + "': " + std::strerror(ENAMETOOLONG)},
        {{long_path}, kNoX11, 2, "garvok: unexpected argument '" + shown_path + "'"},
        {{"--scale", long_path}, kNoX11, 2, "not '" + shown_path + "'"},
    };
    constexpr std::size_t kLongestLine = 400;  // bytes
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(joined(c.arguments).substr(0, 120));
        const Outcome outcome = run_garvok(c.arguments, c.environment);
        EXPECT_EQ(outcome.status, c.status);
        const std::string first = test::first_line(outcome.err);
        EXPECT_NE(first.find(c.said), std::string::npos) << first.substr(0, kLongestLine);
        const std::string hint = c.status == 2 && first.find("cannot write") == std::string::npos
                                     ? std::string(kHint) + "\n"
                                     : "";
        EXPECT_TRUE(outcome.err == first + "\n" + hint) << outcome.err.substr(0, kLongestLine);
        EXPECT_LE(first.size(), kLongestLine);
        for (const char byte : first) {
            EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
                << "byte " << int{static_cast<unsigned char>(byte)} << " in "
                << first.substr(0, kLongestLine);
        }
    }
}

// What garvok-replay says on standard error of this script, as garvok says it.
std::string replay_runner_says(const std::string& script_path) {
    const std::string err = testing::TempDir() + "garvok-cli-replay-" + std::to_string(getpid());
    const std::string command = test::shell_quoted(GARVOK_REPLAY) + " " +
                                test::shell_quoted(script_path) + " >/dev/null 2>" +
                                test::shell_quoted(err) + " </dev/null";
    if (std::system(command.c_str()) == -1) {
        return {};
    }
    std::string said = read_file(err);
    std::remove(err.c_str());
    std::string as_garvok;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "garvok-replay: ";
        as_garvok +=
            (line.rfind(prefix, 0) == 0 ? "garvok: " + line.substr(prefix.size()) : line) + "\n";
    }
    return as_garvok;
}

// The recording to watch is read whole before any window is opened, by the same reader as
// garvok-replay's: a faulty one, or one that cannot be read, is refused with garvok-replay's own
// line and status 2 (with no display at all, opening a window would have failed with status 1),
// and the files named by --record and --log stay as they were. A file to be written that is the
// recording under another name is refused too, since writing it would empty it.
TEST(GarvokWatch, AFaultyRecordingIsRefusedAsTheReplayRunnerRefusesItBeforeAnyWindow) {
    const ScratchFolder folder("garvok-cli-watch");
    const std::string& dir = folder.path();
    const std::string recording = dir + "recording.script";
    const std::string kept = dir + "kept.txt";
    struct WatchCase {
        std::string name;
        std::string script;  // empty: no recording file at all
        std::vector<std::string> more_arguments;
        int status;
        // What garvok says: empty for what garvok-replay says of the recording.
        std::string said;
    };
    const std::string good = "clock 10:00:00.00\nat 100 key space\nstop 2000\n";
    const std::string emptied = "--record names the recording that --watch reads\n";
    const std::vector<WatchCase> cases = {
        {"a line at fault", "clock 10:00:00.00\nat 100 key spaec\n", {}, 2, ""},
        {"a time at fault", "at -5 key space\n", {"--log", kept}, 2, ""},
        {"a line at fault after good ones", good + "at 3000 kye a\n", {"--record", kept}, 2, ""},
        {"no recording",
         "",
         {"--record", dir + "new.txt"},
         2,
         "garvok: cannot read " + recording + ": " + std::strerror(ENOENT) + "\n"},
        {"recorded over under another name",
         good,
         {"--record", dir + "./recording.script"},
         2,
         "garvok: " + emptied + kHint + "\n"},
        {"logged over through a link",
         good,
         {"--log", dir + "link.script"},
         2,
         "garvok: --log names the recording that --watch reads\n" + std::string(kHint) + "\n"},
        // A good recording is read, and then there is no display to watch it on.
        {"a good recording", good, {"--record", dir + "new.txt"}, 1, "garvok: "},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.empty_out();
        std::ofstream(kept) << "an earlier session\n";
        if (!c.script.empty()) {
            std::ofstream(recording) << c.script;
        }
        ASSERT_EQ(symlink("recording.script", (dir + "link.script").c_str()), 0);
        const std::map<std::string, std::string> before = folder.files();
        std::vector<std::string> arguments = {"--watch", recording};
        arguments.insert(arguments.end(), c.more_arguments.begin(), c.more_arguments.end());
        const Outcome outcome = run_garvok(arguments, kNoDisplay);
        EXPECT_EQ(outcome.status, c.status) << outcome.err;
        EXPECT_EQ(folder.files(), before);
        if (c.said.empty()) {
            const std::string expected = replay_runner_says(recording);
            EXPECT_NE(expected.find(recording + ":"), std::string::npos) << expected;
            EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1) << expected;
            EXPECT_EQ(outcome.err, expected);
        } else if (c.status == 2) {
            EXPECT_EQ(outcome.err, c.said);
        } else {
            EXPECT_EQ(outcome.err.rfind(c.said, 0), 0u) << outcome.err;
        }
    }
}

// A recording on standard input ('-') is named so, as garvok-replay names it.
TEST(GarvokWatch, AFaultyRecordingOnStandardInputIsNamedSo) {
    const std::string err = testing::TempDir() + "garvok-cli-stdin-" + std::to_string(getpid());
    const std::string command = "printf 'clock 10:00:00.00\\nat 5 kye a\\n' | " + kNoDisplay + " " +
                                test::shell_quoted(GARVOK_EXECUTABLE) + " --watch - 2>" +
                                test::shell_quoted(err);
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(read_file(err),
              "garvok: standard input:2: unknown event (want key, screen or dump): at 5 kye a\n");
    std::remove(err.c_str());
}

// A recording's warnings are said as garvok-replay says them, before the window is sought.
TEST(GarvokWatch, ARecordingsWarningsAreSaidAsTheReplayRunnerSaysThem) {
    const ScratchFolder folder("garvok-cli-watch-warnings");
    const std::string recording = folder.path() + "recording.script";
    std::ofstream(recording) << "clock 10:00:00.00\nstop 1000\nat 100 key a\nstop 2000\n";
    const std::string warnings = replay_runner_says(recording);
    ASSERT_NE(warnings.find("warning"), std::string::npos) << warnings;
    const Outcome outcome = run_garvok({"--watch", recording}, kNoDisplay);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.substr(0, warnings.size()), warnings);
    EXPECT_GT(outcome.err.size(), warnings.size()) << "then the missing display";
}

TEST(GarvokCommandLine, HelpNamesEveryOption) {
    const Outcome outcome = run_garvok({"--help"});
    for (const char* option :
         {"--fullscreen", "--scale N", "--mute", "--monochrome", "--record FILE", "--log FILE",
          "--watch FILE", "--help", "--version"}) {
        EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
    }
}

}  // namespace

}  // namespace garvok
