/*
 * Reads a replay script, with its warnings either said during the read or gathered in the caller's
 * list for say_warnings to print later.
 */
#include "programs/garvok/watched_script.h"

#include <cstdio>

#include "platform/session/script/script_file.h"

namespace garvok {

namespace {

void say_warning(const std::string& warning) {
    std::fprintf(stderr, "garvok: %s\n", warning.c_str());
}

}  // namespace

std::optional<ReplayScript> read_watched_script(const std::string& path,
                                                std::vector<std::string>* held_warnings) {
    if (held_warnings == nullptr) {
        return read_script(path, "garvok");
    }
    return read_script(path, "garvok", [held_warnings](const std::string& warning) {
        held_warnings->push_back(warning);
    });
}

// Prints in the order gathered and leaves the list untouched, so a second call would repeat them.
void say_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        say_warning(warning);
    }
}

}  // namespace garvok
