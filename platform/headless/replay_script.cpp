#include "platform/headless/replay_script.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/pc_keyboard.h"

namespace garvok {

namespace {

constexpr Nanoseconds kNanosecondsPerMillisecond = 1'000'000;

struct NamedKey {
    std::string_view name;
    KeyDown key;
};

using Kind = KeyDown::Kind;

// Keys that have a name of their own: their character code, their PC scan code, or none.
constexpr std::array<NamedKey, 32> kNamedKeys = {{
    {"space", KeyDown::character(pc_key::kSpace)},
    {"esc", KeyDown::character(pc_key::kEsc)},
    {"enter", KeyDown::character(pc_key::kEnter)},
    {"tab", KeyDown::character(pc_key::kTab)},
    {"backspace", KeyDown::character(pc_key::kBackspace)},
    {"f1", KeyDown::extended(pc_key::kF1)},
    {"f2", KeyDown::extended(pc_key::kF1 + 1)},
    {"f3", KeyDown::extended(pc_key::kF1 + 2)},
    {"f4", KeyDown::extended(pc_key::kF1 + 3)},
    {"f5", KeyDown::extended(pc_key::kF1 + 4)},
    {"f6", KeyDown::extended(pc_key::kF1 + 5)},
    {"f7", KeyDown::extended(pc_key::kF1 + 6)},
    {"f8", KeyDown::extended(pc_key::kF1 + 7)},
    {"f9", KeyDown::extended(pc_key::kF1 + 8)},
    {"f10", KeyDown::extended(pc_key::kF10)},
    {"up", KeyDown::extended(pc_key::kUp)},
    {"down", KeyDown::extended(pc_key::kDown)},
    {"left", KeyDown::extended(pc_key::kLeft)},
    {"right", KeyDown::extended(pc_key::kRight)},
    {"home", KeyDown::extended(pc_key::kHome)},
    {"end", KeyDown::extended(pc_key::kEnd)},
    {"pgup", KeyDown::extended(pc_key::kPgUp)},
    {"pgdn", KeyDown::extended(pc_key::kPgDn)},
    {"ins", KeyDown::extended(pc_key::kIns)},
    {"del", KeyDown::extended(pc_key::kDel)},
    {"shift", KeyDown::modifier()},
    {"ctrl", KeyDown::modifier()},
    {"alt", KeyDown::modifier()},
    {"capslock", KeyDown::modifier()},
    {"numlock", KeyDown::modifier()},
    {"scrolllock", KeyDown::modifier()},
    {"ctrl-break", KeyDown::break_key()},
}};

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (i > start) {
            fields.push_back(line.substr(start, i - start));
        }
    }
    return fields;
}

bool parse_digits(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The latest time a script may name: over thirty years, and still far inside the nanosecond
// clock's 64 bits.
constexpr std::int64_t kLatestScriptMilliseconds = 999'999'999'999;

// Milliseconds with an optional decimal fraction, to the nanosecond ("812", "940.726").
std::optional<Nanoseconds> parse_milliseconds(std::string_view text) {
    const std::size_t dot = text.find('.');
    std::int64_t whole = 0;
    if (!parse_digits(text.substr(0, dot), whole) || whole > kLatestScriptMilliseconds) {
        return std::nullopt;
    }
    Nanoseconds ns = whole * kNanosecondsPerMillisecond;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction.empty() || fraction.size() > 6 ||
            !std::all_of(fraction.begin(), fraction.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        std::int64_t scale = kNanosecondsPerMillisecond;
        for (const char c : fraction) {
            scale /= 10;
            ns += (c - '0') * scale;
        }
    }
    return ns;
}

// HH:MM:SS.hh, the time of day at 0 ms.
std::optional<Nanoseconds> parse_clock(std::string_view text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t hundredths = 0;
    if (!parse_digits(text.substr(0, 2), hours) || !parse_digits(text.substr(3, 2), minutes) ||
        !parse_digits(text.substr(6, 2), seconds) || !parse_digits(text.substr(9, 2), hundredths) ||
        hours > 23 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return ((hours * 3600 + minutes * 60 + seconds) * 100 + hundredths) * 10'000'000;
}

[[noreturn]] void fail(std::string_view source, std::size_t line_number, std::string_view what,
                       std::string_view line) {
    throw ReplayScriptError{std::string(source) + ":" + std::to_string(line_number) + ": " +
                            std::string(what) + ": " + std::string(line)};
}

bool is_whole_line_ignored(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::optional<std::vector<KeyDown>> keys_for_name(std::string_view name) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == name) {
            return std::vector<KeyDown>{named.key};
        }
    }
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        const auto code = static_cast<std::uint8_t>(name[0]);
        // A capital letter is typed as Shift with the letter.
        if (name[0] >= 'A' && name[0] <= 'Z') {
            return std::vector<KeyDown>{{Kind::Modifier, 0}, {Kind::Character, code}};
        }
        return std::vector<KeyDown>{{Kind::Character, code}};
    }
    return std::nullopt;
}

ReplayScript parse_replay_script(std::string_view text, std::string_view source) {
    ReplayScript script;
    script.source = std::string(source);
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (is_whole_line_ignored(line)) {
            continue;
        }
        const std::vector<std::string_view> fields = split_fields(line);
        const std::string_view command = fields[0];
        if (command == "clock" && fields.size() == 2) {
            const auto clock = parse_clock(fields[1]);
            if (!clock) {
                fail(source, line_number, "bad time of day (want HH:MM:SS.hh)", line);
            }
            script.clock = *clock;
        } else if (command == "monochrome" && fields.size() == 1) {
            script.monochrome = true;
        } else if (command == "stop" && fields.size() == 2) {
            const auto stop = parse_milliseconds(fields[1]);
            if (!stop) {
                fail(source, line_number, "bad time (want milliseconds, at most 999999999999)",
                     line);
            }
            script.stop = *stop;
        } else if (command == "at" && fields.size() == 4) {
            const auto at = parse_milliseconds(fields[1]);
            if (!at) {
                fail(source, line_number, "bad time (want milliseconds, at most 999999999999)",
                     line);
            }
            ReplayEvent event;
            event.at = *at;
            event.name = std::string(fields[3]);
            event.line = line_number;
            if (fields[2] == "key") {
                auto keys = keys_for_name(fields[3]);
                if (!keys) {
                    fail(source, line_number, "unknown key name", line);
                }
                event.kind = ReplayEvent::Kind::Key;
                event.keys = std::move(*keys);
            } else if (fields[2] == "screen") {
                event.kind = ReplayEvent::Kind::Screen;
            } else if (fields[2] == "dump") {
                event.kind = ReplayEvent::Kind::Dump;
            } else {
                fail(source, line_number, "unknown event (want key, screen or dump)", line);
            }
            script.events.push_back(std::move(event));
        } else {
            fail(source, line_number, "not a script line", line);
        }
    }
    // At any one time keys come first, then screens and dumps; otherwise script order.
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) {
                         const bool a_key = a.kind == ReplayEvent::Kind::Key;
                         const bool b_key = b.kind == ReplayEvent::Kind::Key;
                         return a.at < b.at || (a.at == b.at && a_key && !b_key);
                     });
    return script;
}

}  // namespace garvok
