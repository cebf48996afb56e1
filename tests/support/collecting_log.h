#pragma once

// The replay log kept in memory, for tests that look at the events a run logged.

#include <string>
#include <string_view>
#include <vector>

#include "platform/hosts/headless/headless_host.h"

namespace garvok::test {

struct LoggedLine {
    Nanoseconds at = 0;
    std::string text;

    double at_ms() const { return static_cast<double>(at) / 1e6; }
    // The line as garvok-replay writes it: "812.000 key space".
    std::string written() const { return std::string(log_time(at).view()) + " " + text; }
};

class CollectingLog final : public ReplayLog {
public:
    void line(Nanoseconds at, std::string_view text) override {
        lines.push_back({at, std::string(text)});
    }

    // Every line as garvok-replay writes it.
    std::vector<std::string> written() const {
        std::vector<std::string> texts;
        for (const LoggedLine& line : lines) {
            texts.push_back(line.written());
        }
        return texts;
    }
    // Whether a line reads exactly `written_line`, time included.
    bool has(std::string_view written_line) const {
        for (const LoggedLine& line : lines) {
            if (line.written() == written_line) {
                return true;
            }
        }
        return false;
    }
    // Whether the event of some line starts with `text`.
    bool has_text(std::string_view text) const {
        for (const LoggedLine& line : lines) {
            if (line.text.starts_with(text)) {
                return true;
            }
        }
        return false;
    }
    // The lines whose event starts with `prefix`.
    std::vector<LoggedLine> lines_starting(std::string_view prefix) const {
        std::vector<LoggedLine> found;
        for (const LoggedLine& line : lines) {
            if (line.text.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::vector<LoggedLine> lines;
};

}  // namespace garvok::test
