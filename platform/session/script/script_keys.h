#pragma once

// How a script names keys, and how a key line's key is kept: in two bytes, from which
// both its name in the log and what it types are put back together.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/session/script/replay_script.h"

namespace garvok {

// How a key line is stored: which of the ways to name a key it used, and the code it gave.
enum class KeyWord : std::uint8_t {
    Named,      // a word of script_key_names(); the code is its index
    Character,  // a single printable character; the code is the character
    Code,       // "code N"
    Scan,       // "scan N"
};

struct ScriptKey {
    KeyWord word = KeyWord::Named;
    std::uint8_t code = 0;
};

// The key a name stands for: a key word or a single printable character; nullopt for another.
std::optional<ScriptKey> script_key_for_name(std::string_view name);

// A raw keystroke's key: "code N" for a character code, "scan N" for 0 and a scan code.
ScriptKey raw_script_key(Keystroke key);

// What the key types.
Keystrokes keys_of(ScriptKey key);

// The key as the log names it: its word, its character, or its raw form with the code in
// decimal ("code 010" is logged as "code 10"). Static text: naming a key allocates nothing.
std::string_view name_of(ScriptKey key);

}  // namespace garvok
