/*
 * Loads the script to watch and reports trouble on standard error, turning both read failures and
 * script faults into an empty result. Warnings take one route or the other, printed at once or
 * held for say_warnings, while is_watched_file is a separate check to make before a session file
 * is written.
 */
#include "programs/garvok/watched_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/base/shown_text.h"
#include "platform/headless/script/script_file.h"

namespace garvok {

namespace {

void say_warning(const std::string& warning) {
    std::fprintf(stderr, "garvok: %s\n", warning.c_str());
}

}  // namespace

std::optional<ReplayScript> read_watched_script(const std::string& path,
                                                std::vector<std::string>* held_warnings) {
    const std::string source = shown_text(script_source_name(path));
    ReplayScriptParser::WarningSink warn = say_warning;
    if (held_warnings != nullptr) {
        // Warnings gathered before a fault stay in the vector even when nullopt is returned.
        warn = [held_warnings](const std::string& warning) { held_warnings->push_back(warning); };
    }
    // Failures come in two ways: reading returns a reason, while a faulty script throws.
    try {
        ReplayScriptParser parser(source, warn);
        if (const std::optional<std::string> reason = read_script_file(path, parser)) {
            std::fprintf(stderr, "garvok: cannot read %s: %s\n", source.c_str(),
                         shown_reason(*reason).c_str());
            return std::nullopt;
        }
        return parser.finish();
    } catch (const ReplayScriptError& error) {
        std::fprintf(stderr, "garvok: %s\n", error.message.c_str());
        return std::nullopt;
    }
}

// Compares device and inode, not names, so another spelling or a link to the same file still
// matches.
bool is_watched_file(const SessionFile& file, const std::string& watch_path) {
    struct stat status {};
    // For "-" the open descriptor is asked, which also recognises a file redirected into standard
    // input. A failed lookup counts as no match.
    const int found =
        watch_path == "-" ? fstat(STDIN_FILENO, &status) : stat(watch_path.c_str(), &status);
    // Only a regular file is emptied by writing it (/dev/null read and written is no harm).
    return found == 0 && S_ISREG(status.st_mode) && file.is_file(status.st_dev, status.st_ino);
}

void say_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        say_warning(warning);
    }
}

}  // namespace garvok
