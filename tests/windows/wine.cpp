/*
 * Sets Wine's environment in the test process, which child processes inherit, and builds the shell
 * words or argument list that run a Windows program under it.
 */
#include "tests/windows/wine.h"

#include <cstdlib>

#include "tests/support/shell_text.h"

namespace garvok::test {

namespace {

// The environment the prefix's fixture has (tests/windows/CMakeLists.txt), set in this process
// before any Wine is started, for every program it starts.
const bool wine_environment_set = [] {
    struct Setting {
        const char* name;
        const char* value;
    };
    static const Setting kSettings[] = {
#include "wine_environment.inc"
    };
    for (const Setting& setting : kSettings) {
        // The 1 replaces a value already in the environment, so these settings win over the
        // caller's.
        setenv(setting.name, setting.value, 1);
    }
    return true;
}();

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty string, as a std::string must not be built from null.
    return value != nullptr ? value : "";
}

}  // namespace

std::string wine_program() {
    return from_environment("GARVOK_WINE");
}

std::string wine_command(const std::string& program) {
    return shell_quoted(wine_program()) + " " + shell_quoted(program);
}

std::vector<std::string> wine_arguments(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    // Wine's own path is left out: {"--mute"} gives {program, "--mute"}.
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

void end_wine() {
    const std::string command =
        shell_quoted(from_environment("GARVOK_WINESERVER")) + " -k >/dev/null 2>&1";
    // The status is dropped, so a failing command does not fail the test.
    [[maybe_unused]] const int status = std::system(command.c_str());
}

}  // namespace garvok::test
