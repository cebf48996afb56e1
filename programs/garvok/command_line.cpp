#include "programs/garvok/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine/base/shown_text.h"

namespace garvok {

namespace {

enum Option : int {
    kHelp = 'h',
    kVersion = 'V',
    // The options without a short form start at 256, above any character value, so that their
    // codes cannot collide with a letter or with the ':' and '?' that getopt_long returns.
    kFullscreen = 256,
    kTerminal,
    kScale,
    kMute,
    kMonochrome,
    kRecord,
    kLog,
    kWatch,
};

constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"terminal", no_argument, nullptr, kTerminal},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"scale", required_argument, nullptr, kScale},
    {"mute", no_argument, nullptr, kMute},
    {"monochrome", no_argument, nullptr, kMonochrome},
    {"record", required_argument, nullptr, kRecord},
    {"log", required_argument, nullptr, kLog},
    {"watch", required_argument, nullptr, kWatch},
    {nullptr, 0, nullptr, 0},
};

// Text from the command line as it may be shown on a terminal.
std::string shown(std::string_view text) {
    return "'" + shown_text(text) + "'";
}

// The whole text has to be a number: '3x' fails because end stops at the x, '+3' because
// from_chars takes no plus sign, and a number too large for int through error. On failure scale
// keeps its old value.
bool parse_scale(std::string_view text, int& scale) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > WindowPresenter::kLargestScale) {
        return false;
    }
    scale = value;
    return true;
}

// getopt_long's '?': an option it does not know, or a value given to one that takes none.
std::string what_is_wrong_with(std::string_view given) {
    const bool long_form = given.substr(0, 2) == "--";
    // optopt holds the option's code when a known long option got a value it does not take, and 0
    // when the name matched none or several: '--mute=1' is answered with "option '--mute' takes no
    // value".
    if (long_form && optopt != 0) {
        return "option " + shown(given.substr(0, given.find('='))) + " takes no value";
    }
    if (long_form) {
        return "unknown or ambiguous option " + shown(given.substr(0, given.find('=')));
    }
    // In a cluster such as -hx only the letter at fault is named, not the whole argument.
    const char letter[2] = {static_cast<char>(optopt), '\0'};
    return "unknown option " + shown(std::string("-") + letter);
}

GarvokCommand refuse(std::string error) {
    GarvokCommand command;
    command.action = GarvokCommand::Action::Refuse;
    command.error = std::move(error);
    return command;
}

// What the options read so far ask for besides the options themselves.
struct Reading {
    bool help = false;
    bool version = false;
    const char* window_option = nullptr;  // the last option that sets up the window
};

// "option '--record' needs a file name", for an option given an empty value.
std::string needs_a_file_name(std::string_view given) {
    return "option " + shown(given.substr(0, given.find('='))) + " needs a file name";
}

// Takes one option getopt_long returned (`given`: the argument it was read from); returns
// what is wrong with it, if anything.
std::optional<std::string> take_option(int option, std::string_view given, GarvokOptions& options,
                                       Reading& reading) {
    switch (option) {
        case kHelp: reading.help = true; break;
        case kVersion: reading.version = true; break;
        case kTerminal: options.terminal = true; break;
        case kFullscreen:
            options.fullscreen = true;
            reading.window_option = "--fullscreen";
            break;
        case kMute: options.mute = true; break;
        case kMonochrome: options.monochrome = true; break;
        case kRecord:
        case kLog:
            if (*optarg == '\0') {
                return needs_a_file_name(given);
            }
            (option == kRecord ? options.record : options.log) = optarg;
            break;
        case kWatch:
            if (*optarg == '\0') {
                return needs_a_file_name(given);
            }
            if (!options.watch.empty()) {
                return "--watch is given twice; one recording is watched at a time";
            }
            options.watch = optarg;
            break;
        case kScale:
            if (!parse_scale(optarg, options.scale)) {
                return "--scale wants a whole number from 1 to 8, not " + shown(optarg);
            }
            reading.window_option = "--scale";
            break;
        case ':': return "option " + shown(given) + " needs a value";
        default: return what_is_wrong_with(given);
    }
    return std::nullopt;
}

// What is wrong with the options taken together, if anything.
std::optional<std::string> wrong_together(const GarvokOptions& options, const Reading& reading) {
    if (options.terminal && reading.window_option != nullptr) {
        return std::string(reading.window_option) + " sets up the window; --terminal has none";
    }
    // The recording says which display its machine started on (its monochrome line); another
    // display would show a different game from the one recorded.
    if (!options.watch.empty() && options.monochrome) {
        return "--monochrome is the recording's to say; --watch plays its machine";
    }
    if (!options.record.empty() && options.record == options.log) {
        return "--record and --log name the same file " + shown(options.record);
    }
    for (const std::string* written : {&options.record, &options.log}) {
        if (!options.watch.empty() && *written == options.watch) {
            return std::string(written == &options.record ? "--record" : "--log") +
                   " would empty the recording --watch reads, " + shown(options.watch);
        }
    }
    return std::nullopt;
}

}  // namespace

GarvokCommand parse_command_line(int argc, char** argv) {
    GarvokCommand command;
    Reading reading;
    // getopt_long keeps its place in globals: start afresh, and say nothing of its own.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        // '+': stop at the first argument that is not an option, so that the messages below
        // name what was given (garvok takes no arguments, and says so).
        const int option = getopt_long(argc, argv, "+:hV", kLongOptions, nullptr);
        if (option == -1) {
            break;
        }
        const std::string_view given = previous < argc ? argv[previous] : "";
        if (std::optional<std::string> wrong =
                take_option(option, given, command.options, reading)) {
            return refuse(std::move(*wrong));
        }
    }
    if (optind < argc) {
        return refuse("unexpected argument " + shown(argv[optind]) + " (garvok takes none)");
    }
    if (std::optional<std::string> wrong = wrong_together(command.options, reading)) {
        return refuse(std::move(*wrong));
    }
    if (reading.help) {
        command.action = GarvokCommand::Action::Help;
    } else if (reading.version) {
        command.action = GarvokCommand::Action::Version;
    }
    return command;
}

// Within 79 columns, so that it never wraps in an 80-column terminal.
const char* usage_text() {
    return "Usage: garvok [OPTION]...\n"
           "Climb the road in your car and dodge the Garvoks coming down it.\n"
           "Any key changes lanes; ESC ends the match. A gamepad's buttons and d-pad change\n"
           "lanes too, and its Start and Back buttons are ESC.\n"
           "\n"
           "  --terminal       play in this terminal instead of a window (exact at\n"
           "                   320 x 100 cells or more, readable from 80 x 25; over ssh\n"
           "                   too, silently)\n"
           "  --fullscreen     start in fullscreen (Alt+Enter switches while playing)\n"
           "  --scale N        start with a window N times 320 x 240, N from 1 to 8 (the\n"
           "                   largest that fits the screen; a larger N is lowered to it)\n"
           "  --mute           open no audio device; the game keeps its pace, silently\n"
           "  --monochrome     start the machine on a monochrome display\n"
           "  --record FILE    write the session to FILE as a replay script for\n"
           "                   garvok-replay, to attach to a bug report\n"
           "  --log FILE       write the session's event log to FILE, as garvok-replay logs\n"
           "  --watch FILE     play the recording FILE ('-' for standard input) at its own\n"
           "                   pace: ESC stops, space pauses, the right and left arrows\n"
           "                   speed it up to 8x and back, Enter takes over the game\n"
           "  -h, --help       show this help and exit\n"
           "  -V, --version    show the version and exit\n"
           "\n"
           "Exit status: 0 when the game ends, however it ends; 1 when the platform fails\n"
           "(no display, a terminal it cannot play in) or the program errs; 2 for a bad\n"
           "command line, a file that cannot be written, or a faulty --watch recording.\n";
}

// GARVOK_VERSION must be a string literal, since it is joined to its neighbours at compile time.
// The text carries its own newline because main prints it with fputs, which adds none.
const char* version_line() {
    return "garvok " GARVOK_VERSION "\n";
}

}  // namespace garvok
