#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/machine/host.h"

namespace garvok {

// What one key line types: one keystroke, or a capital letter's Shift and then the letter.
// Held in place, so that a script's keys take no memory of their own.
class Keystrokes {
public:
    Keystrokes() = default;
    explicit Keystrokes(Keystroke key) : keys_{key, Keystroke{}}, count_(1) {}
    Keystrokes(Keystroke first, Keystroke second) : keys_{first, second}, count_(2) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Keystroke& operator[](std::size_t index) const { return keys_[index]; }
    const Keystroke& front() const { return keys_[0]; }
    const Keystroke* begin() const { return keys_.data(); }
    const Keystroke* end() const { return keys_.data() + count_; }

private:
    std::array<Keystroke, 2> keys_{};
    std::uint8_t count_ = 0;
};

// One timed line of a script, as the script hands it out: its name is valid as long as
// the script (or a copy of it) is.
struct ReplayEvent {
    enum class Kind : std::uint8_t { Key, Screen, Dump };
    Nanoseconds at = 0;
    Kind kind = Kind::Key;
    std::string_view name;  // the key as written ("space", "code 1"), or the file to write
    Keystrokes keys;        // what the key types
    std::size_t line = 0;   // where the script says so, for messages
};

// A parsed script's timed lines, keys first at any one time, then screens and dumps, each kind
// in script order. Stored compactly, 16 bytes a line and the text of the screen and dump lines
// besides, so that a recording takes less memory than its text (its key lines are longer); each
// line is put together, without allocating, when it is asked for. They never change once read, so
// copies of a script share them.
class ReplayEvents {
public:
    struct Stored;  // how they are kept; only the script's reader makes them

    ReplayEvents() = default;
    explicit ReplayEvents(std::shared_ptr<const Stored> stored) : stored_(std::move(stored)) {}

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    ReplayEvent operator[](std::size_t index) const;

private:
    std::shared_ptr<const Stored> stored_;
};

// A script as read, for the replay runner or a watching host: the machine it describes and its
// timed events.
struct ReplayScript {
    static constexpr Nanoseconds kDefaultStop = 3'600'000'000'000;  // one hour

    Nanoseconds clock = 0;  // time of day at 0 ms, in nanoseconds since midnight
    bool monochrome = false;
    Nanoseconds stop = kDefaultStop;
    bool has_stop_line = false;  // the stop was written, not the default
    ReplayEvents events;
    std::string source = "script";  // names the script in messages
    // Lines that can never take effect, each as "name:line: warning: ..."; the run ignores them.
    // Kept here unless the reader was given somewhere to send them as they are found.
    std::vector<std::string> warnings;
};

// A faulty script line, or a script too long to be one; the message names the line.
struct ReplayScriptError {
    std::string message;
};

// Reads a script a piece at a time, as it comes from a file or a pipe: each line is taken as soon
// as it is complete, so neither the whole text nor an endless line is ever held.
class ReplayScriptParser {
public:
    // A recording of a whole day's play is a few tens of megabytes: anything far beyond that (an
    // endless pipe) is not a script.
    static constexpr std::size_t kLongestScript = std::size_t{256} << 20;
    // The longest line, its line end not counted: room for any path the system takes (4096
    // bytes) and more. Longer is not a script line (/dev/zero is one endless line).
    static constexpr std::size_t kLongestLine = 16384;

    using WarningSink = std::function<void(const std::string&)>;

    // `source` names the script in messages; `warn`, where given, is told each warning as soon as
    // it is known, instead of the script keeping them.
    explicit ReplayScriptParser(std::string_view source = "script", WarningSink warn = nullptr);
    ~ReplayScriptParser();
    ReplayScriptParser(const ReplayScriptParser&) = delete;
    ReplayScriptParser& operator=(const ReplayScriptParser&) = delete;

    // The next piece of the text, cut anywhere. Throws ReplayScriptError for a faulty line, a line
    // longer than kLongestLine, or a text longer than kLongestScript.
    void add_text(std::string_view piece);
    // The end of the text: the script. Called once. A last line may lack its line end; one that
    // then is no script line (a recording cut off mid-line) is dropped with a warning.
    ReplayScript finish();

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

// Parses the whole script text; `source` names it in error messages ("name:line: ...").
ReplayScript parse_replay_script(std::string_view text, std::string_view source = "script");

// A key the script names by a word of its own ("space", "f1", "shift") and what it types.
struct ScriptKeyName {
    std::string_view name;
    Keystroke key;
};

// The script's key words, each key's usual word before its other ones; the single printable
// characters name themselves and are not in it.
std::span<const ScriptKeyName> script_key_names();

// What a key name of the script types; nullopt for an unknown name.
std::optional<Keystrokes> keys_for_name(std::string_view name);

}  // namespace garvok
