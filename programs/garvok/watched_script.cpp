#include "programs/garvok/watched_script.h"

#include <cstdio>

#include "platform/machine/base/shown_text.h"
#include "platform/session/script/script_file.h"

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
        warn = [held_warnings](const std::string& warning) { held_warnings->push_back(warning); };
    }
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

void say_warnings(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) {
        say_warning(warning);
    }
}

}  // namespace garvok
