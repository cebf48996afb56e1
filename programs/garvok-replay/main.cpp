// garvok-replay SCRIPT: runs the real program on a virtual clock, driven by a script of timed
// keys, and writes the screens and the event log it asks for.

#include <getopt.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/base/shown_text.h"
#include "platform/session/script/script_file.h"
#include "programs/garvok-replay/replay_runner.h"
#include "programs/program_start/program_start.h"

namespace {

using namespace garvok;

// Within 79 columns, so that it never wraps in an 80-column terminal.
constexpr std::string_view kUsage =
    "Usage: garvok-replay [OPTION]... SCRIPT\n"
    "Run the game on a virtual clock, driven by the timed keys of SCRIPT ('-' for\n"
    "standard input); write the screens and dumps it asks for, and log every event\n"
    "on standard output.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Script lines: clock HH:MM:SS.ffffff, monochrome, at MS key NAME,\n"
    "at MS key code N, at MS key scan N, at MS screen FILE.png, at MS dump FILE.txt,\n"
    "stop MS.\n"
    "\n"
    "Exit status: 0 when the game ended, 1 for an error of the game, 2 for a faulty\n"
    "script, a bad command line or output that cannot be written, 3 when the\n"
    "script's stop ended it.\n";

constexpr std::array<option, 3> kOptions = {{
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
}};

// One line on standard error, with the hint that every bad command line gets.
int bad_command_line(const std::string& what) {
    std::fprintf(stderr, "garvok-replay: %s\nTry 'garvok-replay --help' for more information.\n",
                 what.c_str());
    return kReplayScriptError;
}

// The log on standard output: the run stops at the first line it cannot write, since nothing
// after it would reach the reader.
struct LogNotWritten {
    int error_number = 0;
};

class StandardOutputLog final : public ReplayLog {
public:
    void line(Nanoseconds at, std::string_view text) override {
        log_.line(at, text);
        if (log_.error() != 0) {
            throw LogNotWritten{log_.error()};
        }
    }

private:
    StreamReplayLog log_{stdout};
};

int cannot_write(const char* what, int error_number) {
    std::fprintf(stderr, "garvok-replay: cannot write %s: %s\n", what,
                 shown_reason(std::strerror(error_number)).c_str());
    return kReplayScriptError;
}

// What was written reaches standard output only when it is flushed and closed; either may fail.
int finish_standard_output(int status, const char* what) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return cannot_write(what, errno);
    }
    if (std::fclose(stdout) != 0) {
        return cannot_write(what, errno);
    }
    return status;
}

// What was wrong with an option getopt_long refused. `letter` is its optopt: an unknown short
// option's own letter; 0 for an unknown long option; a known long option's letter when it was
// given a value. A long option is argv[optind - 1].
std::string refused_option(int letter, const char* long_option) {
    if (letter == 0) {
        return "unknown option '" + shown_text(long_option) + "'";
    }
    for (const option& known : kOptions) {
        if (known.name != nullptr && known.val == letter) {
            return "option '--" + std::string(known.name) + "' takes no value";
        }
    }
    return "unknown option '-" + shown_text(std::string(1, static_cast<char>(letter))) + "'";
}

// Reads the command line into `script_path`; returns the status to end with at once, after
// --help, --version or a bad command line.
std::optional<int> read_command_line(int argc, char** argv, std::string& script_path) {
    opterr = 0;  // the messages are the program's own
    for (;;) {
        const int option = getopt_long(argc, argv, "hV", kOptions.data(), nullptr);
        if (option == -1) {
            break;
        }
        if (option == 'h') {
            std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
            return finish_standard_output(0, "standard output");
        }
        if (option == 'V') {
            std::printf("garvok-replay %s\n", GARVOK_VERSION);
            return finish_standard_output(0, "standard output");
        }
        return bad_command_line(refused_option(optopt, argv[optind - 1]));
    }
    if (optind == argc) {
        return bad_command_line("missing SCRIPT");
    }
    if (optind + 1 < argc) {
        return bad_command_line("unexpected argument '" + shown_text(argv[optind + 1]) + "'");
    }
    script_path = argv[optind];
    return std::nullopt;
}

int replay(const std::string& script_path) {
    const std::optional<ReplayScript> script = read_script(script_path, "garvok-replay");
    if (!script) {
        return kReplayScriptError;
    }
    // Without a standard output, the first file the run opened would take its place.
    if (!standard_output_open()) {
        return cannot_write("the log", errno);
    }
    try {
        StandardOutputLog log;
        return finish_standard_output(run_replay(*script, log), "the log");
    } catch (const ReplayScriptError& error) {
        // A screen or dump the script asks for that cannot be written, after the log so far.
        std::fflush(stdout);
        std::fprintf(stderr, "garvok-replay: %s\n", error.message.c_str());
        return kReplayScriptError;
    } catch (const LogNotWritten& error) {
        return cannot_write("the log", error.error_number);
    }
}

int run(int argc, char** argv) {
    std::string script_path;
    if (const auto status = read_command_line(argc, argv, script_path)) {
        return *status;
    }
    return replay(script_path);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that leaves early (garvok-replay SCRIPT | head -1), or a log or screen past the
    // size limit, is output that cannot be written: the write fails and is said in one line with
    // status 2, instead of the signal ending the program without a word.
    ProgramArguments arguments = start_program("garvok-replay", argc, argv);
    return end_program(
        run_program("garvok-replay", [&] { return run(arguments.count(), arguments.values()); }));
}
