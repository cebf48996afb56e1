#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace garvok {

// One timed line of a replay script.
struct ReplayEvent {
    enum class Kind : std::uint8_t { Key, Screen, Dump };
    Nanoseconds at = 0;
    Kind kind = Kind::Key;
    std::string name;           // the key as written ("space", "code 1"), or the file to write
    std::vector<KeyDown> keys;  // what the key types (a capital letter: Shift, then it)
    std::size_t line = 0;       // where the script says so, for messages
};

// A parsed replay script: the machine it describes and its timed events, keys first at any one
// time, then screens and dumps, each kind in script order.
struct ReplayScript {
    static constexpr Nanoseconds kDefaultStop = 3'600'000'000'000;  // one hour

    Nanoseconds clock = 0;  // time of day at 0 ms, in nanoseconds since midnight
    bool monochrome = false;
    Nanoseconds stop = kDefaultStop;
    std::vector<ReplayEvent> events;
    std::string source = "script";  // names the script in messages
    // Lines that can never take effect, each as "name:line: warning: ..."; the run ignores them.
    std::vector<std::string> warnings;
};

// A faulty script line; the message names the line.
struct ReplayScriptError {
    std::string message;
};

// Parses the script text; `source` names it in error messages ("name:line: ...").
ReplayScript parse_replay_script(std::string_view text, std::string_view source = "script");

// A key the script names by a word of its own ("space", "f1", "shift") and what it types.
struct ScriptKeyName {
    std::string_view name;
    KeyDown key;
};

// The script's key words, each key's usual word before its other ones; the single printable
// characters name themselves and are not in it.
std::span<const ScriptKeyName> script_key_names();

// What a key name of the script types; nullopt for an unknown name.
std::optional<std::vector<KeyDown>> keys_for_name(std::string_view name);

}  // namespace garvok
