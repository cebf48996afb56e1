#pragma once

#include <string>
#include <vector>

namespace garvok::test {

// A local colour terminal with 24-bit colour, as the pane tests' default: in UTF-8 whatever
// locale runs the tests (C.UTF-8 is on every Debian system), no ssh session inherited from
// whoever runs the tests, and sound that always finds a device. Each of `more`
// ("NAME=value", or "NAME" to unset it) replaces the default of that name. Inline, so that the
// sanitizer build's setting below is the including test's.
inline std::vector<std::string> colour_terminal(const std::vector<std::string>& more = {}) {
    std::vector<std::string> environment = {"TERM=xterm-256color",
                                            "COLORTERM=truecolor",
                                            "SDL_AUDIODRIVER=dummy",
                                            "SSH_CONNECTION",
                                            "SSH_TTY",
                                            "SSH_CLIENT",
                                            "NO_COLOR",
                                            "SDL_DISKAUDIOFILE",
                                            "LANG=C.UTF-8",
                                            "LC_ALL",
                                            "LC_CTYPE"};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    // In the sanitizer build garvok's libraries stay mapped to the end, so that the leak check
    // can tell the system libraries' allocations by name.
    environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    for (const std::string& change : more) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(environment,
                      [&](const std::string& old) { return old.substr(0, old.find('=')) == name; });
        environment.push_back(change);
    }
    return environment;
}

}  // namespace garvok::test
