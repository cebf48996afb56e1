#include "platform/session/script/replay_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>

#include "platform/machine/base/shown_text.h"
#include "platform/session/script/script_keys.h"

namespace garvok {

namespace {

// A line's fields, blank- or tab-separated. No script line has more than five; a sixth is kept
// only to tell that there were more.
class Fields {
public:
    static constexpr std::size_t kMost = 6;

    explicit Fields(std::string_view line) {
        std::size_t i = 0;
        while (i < line.size() && count_ < kMost) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
                ++i;
            }
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                ++i;
            }
            if (i > start) {
                fields_[count_++] = line.substr(start, i - start);
            }
        }
    }
    std::size_t size() const { return count_; }
    std::string_view operator[](std::size_t index) const { return fields_[index]; }

private:
    std::array<std::string_view, kMost> fields_{};
    std::size_t count_ = 0;
};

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
std::optional<Keystroke> parse_raw_key(std::string_view form, std::string_view number) {
    std::int64_t value = 0;
    if (number.size() > 3 || !parse_digits(number, value) || value > 255) {
        return std::nullopt;
    }
    const auto code = static_cast<std::uint8_t>(value);
    if (form == "code") {
        return Keystroke::character(code);
    }
    if (form == "scan" && code != 0) {
        return Keystroke::extended(code);
    }
    return std::nullopt;
}

bool is_whole_line_ignored(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos || line[first] == '#';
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
    Fields fields;
};

// A stored line's kind and key or picture in 32 bits: the kind in the top two, then for a key
// its word (bits 8 to 15) and code (bits 0 to 7), for a screen or dump its number among them.
constexpr int kKindShift = 30;
constexpr std::uint32_t kPictureMask = (std::uint32_t{1} << kKindShift) - 1;

std::uint32_t stored_what(ReplayEvent::Kind kind, std::uint32_t detail) {
    return static_cast<std::uint32_t>(kind) << kKindShift | detail;
}

ReplayEvent::Kind kind_of(std::uint32_t what) {
    return static_cast<ReplayEvent::Kind>(what >> kKindShift);
}

std::uint32_t key_detail(ScriptKey key) {
    return static_cast<std::uint32_t>(key.word) << 8 | key.code;
}

ScriptKey key_of(std::uint32_t what) {
    return {static_cast<KeyWord>((what >> 8) & 0xFF), static_cast<std::uint8_t>(what & 0xFF)};
}

}  // namespace

struct ReplayEvents::Stored {
    struct Event {
        Nanoseconds at = 0;
        std::uint32_t line = 0;  // a script of at most 256 MiB has fewer lines than this holds
        std::uint32_t what = 0;
    };
    // A screen or dump line, kept whole for the warning it may earn; the file name lies in it.
    struct Picture {
        std::size_t text_start = 0;  // in picture_text
        std::uint32_t text_length = 0;
        std::uint32_t name_start = 0;  // in the line
        std::uint32_t name_length = 0;
    };
    // A deque grows without moving what it holds, so reading never needs room for two copies.
    std::deque<Event> events;
    std::vector<Picture> pictures;  // in script order
    std::string picture_text;       // their lines, one after another

    std::string_view picture_line(const Picture& picture) const {
        return std::string_view(picture_text).substr(picture.text_start, picture.text_length);
    }
    std::string_view picture_name(const Picture& picture) const {
        return picture_line(picture).substr(picture.name_start, picture.name_length);
    }
};

std::size_t ReplayEvents::size() const {
    return stored_ == nullptr ? 0 : stored_->events.size();
}

ReplayEvent ReplayEvents::operator[](std::size_t index) const {
    const Stored::Event& stored = stored_->events[index];
    ReplayEvent event;
    event.at = stored.at;
    event.line = stored.line;
    event.kind = kind_of(stored.what);
    if (event.kind == ReplayEvent::Kind::Key) {
        const ScriptKey key = key_of(stored.what);
        event.name = name_of(key);
        event.keys = keys_of(key);
    } else {
        const Stored::Picture& picture = stored_->pictures[stored.what & kPictureMask];
        event.name = stored_->picture_name(picture);
    }
    return event;
}

// Reads the script line by line, remembering where it said what it may say only once, so that
// lines that never take effect are warned of.
class ReplayScriptParser::Reader {
public:
    Reader(std::string_view source, WarningSink warn)
        : warn_(std::move(warn)), stored_(std::make_shared<ReplayEvents::Stored>()) {
        script_.source = std::string(source);
    }

    void add_text(std::string_view piece);
    ReplayScript finish();

private:
    [[noreturn]] void fail(const ScriptLine& line, std::string_view what) const {
        throw ReplayScriptError{line_message(script_.source, line.number, what, line.text)};
    }
    [[noreturn]] void fail_too_long(std::size_t number, std::string_view start) const;
    void warn(std::size_t number, std::string_view what, std::string_view text);
    void take_line(std::string_view line);
    void take_unfinished_line(std::string_view line);
    void read(const ScriptLine& line);
    void warn_if_said_before(const ScriptLine& line, std::size_t& said_on);
    void read_clock(const ScriptLine& line);
    void read_stop(const ScriptLine& line);
    void read_at(const ScriptLine& line);
    ScriptKey read_key(const ScriptLine& line);
    void keep_picture(const ScriptLine& line, ReplayEvent::Kind kind, Nanoseconds at);
    void warn_of_pictures_after_the_stop();

    WarningSink warn_;
    ReplayScript script_;
    std::shared_ptr<ReplayEvents::Stored> stored_;
    std::string partial_line_;  // the start of a line whose end has not come yet
    std::size_t text_length_ = 0;
    std::size_t line_number_ = 0;  // of the last line taken
    std::size_t clock_line_ = 0;
    std::size_t stop_line_ = 0;
};

constexpr std::string_view kBadTime = "bad time (want milliseconds, at most 999999999999)";

void ReplayScriptParser::Reader::add_text(std::string_view piece) {
    text_length_ += piece.size();
    if (text_length_ > kLongestScript) {
        throw ReplayScriptError{script_.source + ": longer than a script can be (" +
                                std::to_string(kLongestScript >> 20) + " MiB)"};
    }
    while (!piece.empty()) {
        const std::size_t end = piece.find('\n');
        const std::string_view part = piece.substr(0, end);
        // One byte more may be the carriage return of a CR LF line end.
        if (partial_line_.size() + part.size() > kLongestLine + 1) {
            fail_too_long(line_number_ + 1,
                          partial_line_ + std::string(part.substr(0, kLongestLine)));
        }
        if (end == std::string_view::npos) {
            partial_line_ += part;
            return;
        }
        piece.remove_prefix(end + 1);
        if (partial_line_.empty()) {
            take_line(part);
        } else {
            partial_line_ += part;
            take_line(partial_line_);
            partial_line_.clear();
        }
    }
}

void ReplayScriptParser::Reader::fail_too_long(std::size_t number, std::string_view start) const {
    throw ReplayScriptError{line_message(
        script_.source, number,
        "longer than a script line can be (" + std::to_string(kLongestLine) + " bytes)", start)};
}

void ReplayScriptParser::Reader::warn(std::size_t number, std::string_view what,
                                      std::string_view text) {
    std::string warning =
        line_message(script_.source, number, "warning: " + std::string(what), text);
    if (warn_) {
        warn_(warning);
    } else {
        script_.warnings.push_back(std::move(warning));
    }
}

void ReplayScriptParser::Reader::take_line(std::string_view line) {
    ++line_number_;
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.size() > kLongestLine) {
        fail_too_long(line_number_, line);
    }
    if (!is_whole_line_ignored(line)) {
        read({line, line_number_, Fields(line)});
    }
}

void ReplayScriptParser::Reader::read(const ScriptLine& line) {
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
void ReplayScriptParser::Reader::warn_if_said_before(const ScriptLine& line, std::size_t& said_on) {
    if (said_on != 0) {
        warn(line.number,
             "replaces the " + std::string(line.fields[0]) + " line " + std::to_string(said_on) +
                 ", which never takes effect",
             line.text);
    }
    said_on = line.number;
}

void ReplayScriptParser::Reader::read_clock(const ScriptLine& line) {
    const auto clock = parse_clock(line.fields[1]);
    if (!clock) {
        fail(line, "bad time of day (want HH:MM:SS.ffffff, one to six decimals)");
    }
    warn_if_said_before(line, clock_line_);
    script_.clock = *clock;
}

void ReplayScriptParser::Reader::read_stop(const ScriptLine& line) {
    const auto stop = parse_milliseconds(line.fields[1]);
    if (!stop) {
        fail(line, kBadTime);
    }
    warn_if_said_before(line, stop_line_);
    script_.stop = *stop;
    script_.has_stop_line = true;
}

void ReplayScriptParser::Reader::read_at(const ScriptLine& line) {
    const auto at = parse_milliseconds(line.fields[1]);
    if (!at) {
        fail(line, kBadTime);
    }
    const std::string_view what = line.fields[2];
    if (what == "key") {
        const ScriptKey key = read_key(line);
        stored_->events.push_back({*at, static_cast<std::uint32_t>(line.number),
                                   stored_what(ReplayEvent::Kind::Key, key_detail(key))});
    } else if (what == "screen" || what == "dump") {
        // The name goes to the system as a C string, which a NUL would cut short.
        if (line.fields[3].find('\0') != std::string_view::npos) {
            fail(line, "bad file name (a NUL in it)");
        }
        keep_picture(line, what == "screen" ? ReplayEvent::Kind::Screen : ReplayEvent::Kind::Dump,
                     *at);
    } else {
        fail(line, "unknown event (want key, screen or dump)");
    }
}

ScriptKey ReplayScriptParser::Reader::read_key(const ScriptLine& line) {
    if (line.fields.size() == 5) {
        const auto key = parse_raw_key(line.fields[3], line.fields[4]);
        if (!key) {
            fail(line, "bad raw key (want code 0-255 or scan 1-255)");
        }
        return raw_script_key(*key);
    }
    const auto key = script_key_for_name(line.fields[3]);
    if (!key) {
        fail(line, "unknown key name");
    }
    return *key;
}

void ReplayScriptParser::Reader::keep_picture(const ScriptLine& line, ReplayEvent::Kind kind,
                                              Nanoseconds at) {
    ReplayEvents::Stored& stored = *stored_;
    const std::string_view name = line.fields[3];
    stored.events.push_back(
        {at, static_cast<std::uint32_t>(line.number),
         stored_what(kind, static_cast<std::uint32_t>(stored.pictures.size()))});
    stored.pictures.push_back({stored.picture_text.size(),
                               static_cast<std::uint32_t>(line.text.size()),
                               static_cast<std::uint32_t>(name.data() - line.text.data()),
                               static_cast<std::uint32_t>(name.size())});
    stored.picture_text += line.text;
}

// A screen or dump after the stop time is never written: the run ends first.
void ReplayScriptParser::Reader::warn_of_pictures_after_the_stop() {
    const std::string stop = stop_line_ != 0 ? "the stop on line " + std::to_string(stop_line_)
                                             : "the default stop at one hour";
    const ReplayEvents::Stored& stored = *stored_;
    for (const ReplayEvents::Stored::Event& event : stored.events) {
        if (kind_of(event.what) != ReplayEvent::Kind::Key && event.at > script_.stop) {
            warn(event.line, "after " + stop + ", never written",
                 stored.picture_line(stored.pictures[event.what & kPictureMask]));
        }
    }
}

// A last line without its line end that is no script line is a recording cut off in the middle
// of a line (a full disk, a crash): what came before it plays, and the line is warned of. A
// faulty line anywhere else, or one whose line end came, is still refused.
void ReplayScriptParser::Reader::take_unfinished_line(std::string_view line) {
    try {
        take_line(line);
    } catch (const ReplayScriptError&) {
        warn(line_number_, "unfinished last line (no line end), not played", line);
    }
}

ReplayScript ReplayScriptParser::Reader::finish() {
    if (!partial_line_.empty()) {
        take_unfinished_line(partial_line_);
        partial_line_.clear();
    }
    warn_of_pictures_after_the_stop();
    // At any one time keys come first, then screens and dumps; otherwise script order, which the
    // line numbers keep, so that a sort in place, with no room for a second copy, is enough.
    std::sort(stored_->events.begin(), stored_->events.end(),
              [](const ReplayEvents::Stored::Event& a, const ReplayEvents::Stored::Event& b) {
                  if (a.at != b.at) {
                      return a.at < b.at;
                  }
                  const bool a_picture = kind_of(a.what) != ReplayEvent::Kind::Key;
                  const bool b_picture = kind_of(b.what) != ReplayEvent::Kind::Key;
                  if (a_picture != b_picture) {
                      return b_picture;
                  }
                  return a.line < b.line;
              });
    script_.events = ReplayEvents(std::move(stored_));
    return std::move(script_);
}

ReplayScriptParser::ReplayScriptParser(std::string_view source, WarningSink warn)
    : reader_(std::make_unique<Reader>(source, std::move(warn))) {}

ReplayScriptParser::~ReplayScriptParser() = default;

void ReplayScriptParser::add_text(std::string_view piece) {
    reader_->add_text(piece);
}

ReplayScript ReplayScriptParser::finish() {
    return reader_->finish();
}

ReplayScript parse_replay_script(std::string_view text, std::string_view source) {
    ReplayScriptParser parser(source);
    parser.add_text(text);
    return parser.finish();
}

}  // namespace garvok
