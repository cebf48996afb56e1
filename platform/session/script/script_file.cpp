/*
 * Opens a script's input and pumps it through the parser in blocks, turning each failure into one
 * line on standard error. The path "-" stands for standard input throughout, both when opening and
 * when naming the source. Reading must come to its end without an error before the parser is asked
 * for the finished script.
 */
#include "platform/session/script/script_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/machine/base/named_file.h"
#include "platform/machine/base/shown_text.h"

namespace garvok {

namespace {

// The script's file, closed however reading it ends; standard input is left open.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& path)
        : owned_(path != "-"), file_(owned_ ? open_named_file(path, "rb") : stdin) {}
    ~ScriptFile() {
        if (owned_ && file_ != nullptr) {
            std::fclose(file_);
        }
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    std::FILE* get() const { return file_; }

private:
    // Declared before file_, since members are initialised in this order and file_'s initialiser
    // reads this one.
    bool owned_;
    std::FILE* file_;
};

}  // namespace

std::optional<std::string> read_script_file(const std::string& path, ReplayScriptParser& parser) {
    const ScriptFile file(path);
    if (file.get() == nullptr) {
        return std::strerror(errno);
    }
    std::array<char, 65536> buffer{};
    std::size_t length = 0;
    // A block may end in the middle of a line, which the parser accepts. A count of 0 means either
    // the end or a failure, so ferror() is asked after the loop.
    while ((length = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        parser.add_text(std::string_view(buffer.data(), length));
    }
    if (std::ferror(file.get())) {
        // The text is built before `file` is destroyed, so closing the file cannot replace errno
        // first.
        return std::strerror(errno);
    }
    return std::nullopt;
}

std::string script_source_name(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

std::optional<ReplayScript> read_script(const std::string& path, const char* program,
                                        ReplayScriptParser::WarningSink warn) {
    if (!warn) {
        warn = [program](const std::string& warning) {
            std::fprintf(stderr, "%s: %s\n", program, warning.c_str());
        };
    }
    const std::string source = shown_text(script_source_name(path));
    try {
        ReplayScriptParser parser(source, std::move(warn));
        // A read failing part way gives no script, even though the earlier lines parsed well and
        // their warnings were already told.
        if (const std::optional<std::string> reason = read_script_file(path, parser)) {
            std::fprintf(stderr, "%s: cannot read %s: %s\n", program, source.c_str(),
                         shown_reason(*reason).c_str());
            return std::nullopt;
        }
        return parser.finish();
    } catch (const ReplayScriptError& error) {
        std::fprintf(stderr, "%s: %s\n", program, error.message.c_str());
        return std::nullopt;
    }
}

}  // namespace garvok
