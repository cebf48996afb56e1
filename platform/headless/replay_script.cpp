#include "platform/headless/replay_script.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/pc_keyboard.h"
#include "platform/shown_text.h"

namespace garvok {

namespace {

// Keys that have a name of their own: their character code, their PC scan code, or none.
constexpr std::array<ScriptKeyName, 32> kNamedKeys = {{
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
    {"shift", KeyDown::modifier(pc_key::kShift)},
    {"ctrl", KeyDown::modifier(pc_key::kCtrl)},
    {"alt", KeyDown::modifier(pc_key::kAlt)},
    {"capslock", KeyDown::modifier(pc_key::kCapsLock)},
    {"numlock", KeyDown::modifier(pc_key::kNumLock)},
    {"scrolllock", KeyDown::modifier(pc_key::kScrollLock)},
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

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool parse_digits(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), is_digit)) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// One to six decimals after a dot, as a fraction of `unit`: ".5" of a millisecond is 500'000 ns.
std::optional<Nanoseconds> parse_fraction(std::string_view decimals, Nanoseconds unit) {
    if (decimals.empty() || decimals.size() > 6 ||
        !std::all_of(decimals.begin(), decimals.end(), is_digit)) {
        return std::nullopt;
    }
    Nanoseconds value = 0;
    for (const char c : decimals) {
        unit /= 10;
        value += (c - '0') * unit;
    }
    return value;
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
        const auto fraction = parse_fraction(text.substr(dot + 1), kNanosecondsPerMillisecond);
        if (!fraction) {
            return std::nullopt;
        }
        ns += *fraction;
    }
    return ns;
}

// HH:MM:SS.ffffff, the time of day at 0 ms: one to six decimals of a second, so that both the
// hundredths of hand-written scripts and the microseconds of recorded ones are exact.
std::optional<Nanoseconds> parse_clock(std::string_view text) {
    if (text.size() < 10 || text[2] != ':' || text[5] != ':' || text[8] != '.') {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    const auto fraction = parse_fraction(text.substr(9), kNanosecondsPerSecond);
    if (!parse_digits(text.substr(0, 2), hours) || !parse_digits(text.substr(3, 2), minutes) ||
        !parse_digits(text.substr(6, 2), seconds) || !fraction || hours > 23 || minutes > 59 ||
        seconds > 59) {
        return std::nullopt;
    }
    return (hours * 3600 + minutes * 60 + seconds) * kNanosecondsPerSecond + *fraction;
}

// A raw keystroke: "code N" types character code N (0-255), "scan N" types 0 then scan code N
// (1-255), so that every keystroke a host can take has a script form.
std::optional<KeyDown> parse_raw_key(std::string_view form, std::string_view number) {
    std::int64_t value = 0;
    if (number.size() > 3 || !parse_digits(number, value) || value > 255) {
        return std::nullopt;
    }
    const auto code = static_cast<std::uint8_t>(value);
    if (form == "code") {
        return KeyDown::character(code);
    }
    if (form == "scan" && code != 0) {
        return KeyDown::extended(code);
    }
    return std::nullopt;
}

std::string line_message(std::string_view source, std::size_t line_number, std::string_view what,
                         std::string_view line) {
    return std::string(source) + ":" + std::to_string(line_number) + ": " + std::string(what) +
           ": " + shown_text(line);
}

// One line of the script, split into its fields.
struct ScriptLine {
    std::string_view text;
    std::size_t number = 0;
    std::vector<std::string_view> fields;
};

// Reads the script line by line, remembering where it said what it may say only once and
// which lines write pictures, so that lines that never take effect are warned of.
class ScriptReader {
public:
    explicit ScriptReader(std::string_view source) { script_.source = std::string(source); }

    void read(const ScriptLine& line);
    ReplayScript finish();

private:
    [[noreturn]] void fail(const ScriptLine& line, std::string_view what) const {
        throw ReplayScriptError{line_message(script_.source, line.number, what, line.text)};
    }
    void warn(const ScriptLine& line, std::string_view what) {
        script_.warnings.push_back(
            line_message(script_.source, line.number, "warning: " + std::string(what), line.text));
    }
    void warn_if_said_before(const ScriptLine& line, std::size_t& said_on);
    void read_clock(const ScriptLine& line);
    void read_stop(const ScriptLine& line);
    void read_at(const ScriptLine& line);
    std::vector<KeyDown> read_keys(const ScriptLine& line);
    void warn_of_pictures_after_the_stop();

    ReplayScript script_;
    std::size_t clock_line_ = 0;
    std::size_t stop_line_ = 0;
    struct PictureLine {
        Nanoseconds at = 0;
        std::size_t number = 0;
        std::string text;
    };
    std::vector<PictureLine> picture_lines_;  // the screen and dump lines
};

constexpr std::string_view kBadTime = "bad time (want milliseconds, at most 999999999999)";

void ScriptReader::read(const ScriptLine& line) {
    const std::string_view command = line.fields[0];
    const std::size_t count = line.fields.size();
    if (command == "clock" && count == 2) {
        read_clock(line);
    } else if (command == "monochrome" && count == 1) {
        script_.monochrome = true;
    } else if (command == "stop" && count == 2) {
        read_stop(line);
    } else if (command == "at" && (count == 4 || (count == 5 && line.fields[2] == "key"))) {
        read_at(line);
    } else {
        fail(line, "not a script line");
    }
}

// A second clock or stop line replaces the first, which can then never take effect.
void ScriptReader::warn_if_said_before(const ScriptLine& line, std::size_t& said_on) {
    if (said_on != 0) {
        warn(line, "replaces the " + std::string(line.fields[0]) + " line " +
                       std::to_string(said_on) + ", which never takes effect");
    }
    said_on = line.number;
}

void ScriptReader::read_clock(const ScriptLine& line) {
    const auto clock = parse_clock(line.fields[1]);
    if (!clock) {
        fail(line, "bad time of day (want HH:MM:SS.ffffff, one to six decimals)");
    }
    warn_if_said_before(line, clock_line_);
    script_.clock = *clock;
}

void ScriptReader::read_stop(const ScriptLine& line) {
    const auto stop = parse_milliseconds(line.fields[1]);
    if (!stop) {
        fail(line, kBadTime);
    }
    warn_if_said_before(line, stop_line_);
    script_.stop = *stop;
}

void ScriptReader::read_at(const ScriptLine& line) {
    const auto at = parse_milliseconds(line.fields[1]);
    if (!at) {
        fail(line, kBadTime);
    }
    ReplayEvent event;
    event.at = *at;
    event.line = line.number;
    const std::string_view what = line.fields[2];
    if (what == "key") {
        event.keys = read_keys(line);
        event.name = std::string(line.fields[3]);
        if (line.fields.size() == 5) {
            event.name += " " + std::to_string(event.keys[0].code);
        }
    } else if (what == "screen" || what == "dump") {
        event.kind = what == "screen" ? ReplayEvent::Kind::Screen : ReplayEvent::Kind::Dump;
        // The name goes to the system as a C string, which a NUL would cut short.
        if (line.fields[3].find('\0') != std::string_view::npos) {
            fail(line, "bad file name (a NUL in it)");
        }
        event.name = std::string(line.fields[3]);
        picture_lines_.push_back({event.at, line.number, std::string(line.text)});
    } else {
        fail(line, "unknown event (want key, screen or dump)");
    }
    script_.events.push_back(std::move(event));
}

std::vector<KeyDown> ScriptReader::read_keys(const ScriptLine& line) {
    if (line.fields.size() == 5) {
        const auto key = parse_raw_key(line.fields[3], line.fields[4]);
        if (!key) {
            fail(line, "bad raw key (want code 0-255 or scan 1-255)");
        }
        return {*key};
    }
    auto keys = keys_for_name(line.fields[3]);
    if (!keys) {
        fail(line, "unknown key name");
    }
    return std::move(*keys);
}

// A screen or dump after the stop time is never written: the run ends first.
void ScriptReader::warn_of_pictures_after_the_stop() {
    const std::string stop = stop_line_ != 0 ? "the stop on line " + std::to_string(stop_line_)
                                             : "the default stop at one hour";
    for (const PictureLine& picture : picture_lines_) {
        if (picture.at > script_.stop) {
            warn({picture.text, picture.number, {}}, "after " + stop + ", never written");
        }
    }
}

ReplayScript ScriptReader::finish() {
    warn_of_pictures_after_the_stop();
    // At any one time keys come first, then screens and dumps; otherwise script order.
    std::stable_sort(script_.events.begin(), script_.events.end(),
                     [](const ReplayEvent& a, const ReplayEvent& b) {
                         const bool a_key = a.kind == ReplayEvent::Kind::Key;
                         const bool b_key = b.kind == ReplayEvent::Kind::Key;
                         return a.at < b.at || (a.at == b.at && a_key && !b_key);
                     });
    return std::move(script_);
}

// Takes the next line off the text, without its line end.
std::string_view next_line(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

bool is_whole_line_ignored(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::span<const ScriptKeyName> script_key_names() {
    return kNamedKeys;
}

std::optional<std::vector<KeyDown>> keys_for_name(std::string_view name) {
    for (const ScriptKeyName& named : kNamedKeys) {
        if (named.name == name) {
            return std::vector<KeyDown>{named.key};
        }
    }
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        const auto code = static_cast<std::uint8_t>(name[0]);
        // A capital letter is typed as Shift with the letter.
        if (name[0] >= 'A' && name[0] <= 'Z') {
            return std::vector<KeyDown>{KeyDown::modifier(pc_key::kShift),
                                        KeyDown::character(code)};
        }
        return std::vector<KeyDown>{KeyDown::character(code)};
    }
    return std::nullopt;
}

ReplayScript parse_replay_script(std::string_view text, std::string_view source) {
    ScriptReader reader(source);
    std::size_t number = 0;
    while (!text.empty()) {
        const std::string_view line = next_line(text);
        ++number;
        if (!is_whole_line_ignored(line)) {
            reader.read({line, number, split_fields(line)});
        }
    }
    return reader.finish();
}

}  // namespace garvok
