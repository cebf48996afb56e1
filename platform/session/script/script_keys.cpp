/*
 * Turns a key's written name into a two-byte ScriptKey and turns that back into keystrokes or a
 * name to log. The code byte means nothing without its word: for a named key it is an index into
 * the table here, otherwise a character or scan code. Names are looked up on the way in, while the
 * way back only indexes tables fixed at compile time, so the views handed out stay valid for the
 * whole program.
 */
#include "platform/session/script/script_keys.h"

#include <array>
#include <cstddef>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

// Keys that have a name of their own: their character code, their PC scan code, or none.
constexpr std::array<ScriptKeyName, 32> kNamedKeys = {{
    {"space", Keystroke::character(pc_key::kSpace)},
    {"esc", Keystroke::character(pc_key::kEsc)},
    {"enter", Keystroke::character(pc_key::kEnter)},
    {"tab", Keystroke::character(pc_key::kTab)},
    {"backspace", Keystroke::character(pc_key::kBackspace)},
    {"f1", Keystroke::extended(pc_key::kF1)},
    {"f2", Keystroke::extended(pc_key::kF1 + 1)},
    {"f3", Keystroke::extended(pc_key::kF1 + 2)},
    {"f4", Keystroke::extended(pc_key::kF1 + 3)},
    {"f5", Keystroke::extended(pc_key::kF1 + 4)},
    {"f6", Keystroke::extended(pc_key::kF1 + 5)},
    {"f7", Keystroke::extended(pc_key::kF1 + 6)},
    {"f8", Keystroke::extended(pc_key::kF1 + 7)},
    {"f9", Keystroke::extended(pc_key::kF1 + 8)},
    {"f10", Keystroke::extended(pc_key::kF10)},
    {"up", Keystroke::extended(pc_key::kUp)},
    {"down", Keystroke::extended(pc_key::kDown)},
    {"left", Keystroke::extended(pc_key::kLeft)},
    {"right", Keystroke::extended(pc_key::kRight)},
    {"home", Keystroke::extended(pc_key::kHome)},
    {"end", Keystroke::extended(pc_key::kEnd)},
    {"pgup", Keystroke::extended(pc_key::kPgUp)},
    {"pgdn", Keystroke::extended(pc_key::kPgDn)},
    {"ins", Keystroke::extended(pc_key::kIns)},
    {"del", Keystroke::extended(pc_key::kDel)},
    {"shift", Keystroke::modifier(pc_key::kShift)},
    {"ctrl", Keystroke::modifier(pc_key::kCtrl)},
    {"alt", Keystroke::modifier(pc_key::kAlt)},
    {"capslock", Keystroke::modifier(pc_key::kCapsLock)},
    {"numlock", Keystroke::modifier(pc_key::kNumLock)},
    {"scrolllock", Keystroke::modifier(pc_key::kScrollLock)},
    {"ctrl-break", Keystroke::break_key()},
}};

// The names the log gives raw keys, "code 0" to "code 255" or "scan 0" to "scan 255", made once
// at compile time so that naming a key allocates nothing.
struct RawKeyNames {
    // Eight characters just hold the longest name, "code 255", leaving no room for a terminating
    // zero; the text must be read together with its length.
    std::array<std::array<char, 8>, 256> text{};
    std::array<std::uint8_t, 256> length{};
};

// `form` may have four characters at most: with the space and three digits that fills all eight
// places.
constexpr RawKeyNames raw_key_names(std::string_view form) {
    RawKeyNames names;
    for (std::size_t code = 0; code < 256; ++code) {
        std::array<char, 8>& text = names.text[code];
        std::size_t length = 0;
        for (const char c : form) {
            text[length++] = c;
        }
        text[length++] = ' ';
        // Starts at the highest digit the code needs, so no leading zeros appear: 205 gives 2, 0,
        // 5 from units 100, 10, 1, and 45 starts at 10 and gives 4, 5. Code 0 starts at 1 and
        // still gets its one digit.
        for (std::size_t unit = code >= 100 ? 100 : code >= 10 ? 10 : 1; unit > 0; unit /= 10) {
            text[length++] = static_cast<char>('0' + code / unit % 10);
        }
        names.length[code] = static_cast<std::uint8_t>(length);
    }
    return names;
}

constexpr RawKeyNames kCodeNames = raw_key_names("code");
constexpr RawKeyNames kScanNames = raw_key_names("scan");

// Every character as a text of its own, for the keys that a single character names.
constexpr std::array<char, 128> kCharacterNames = [] {
    std::array<char, 128> names{};
    for (std::size_t c = 0; c < names.size(); ++c) {
        names[c] = static_cast<char>(c);
    }
    return names;
}();

std::string_view raw_key_name(const RawKeyNames& names, std::uint8_t code) {
    return {names.text[code].data(), names.length[code]};
}

}  // namespace

std::optional<ScriptKey> script_key_for_name(std::string_view name) {
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i) {
        if (kNamedKeys[i].name == name) {
            // The index is what gets stored, so a ScriptKey holds good only for the table's
            // present order. The match is exact: "f1" is found, "F1" is not.
            return ScriptKey{KeyWord::Named, static_cast<std::uint8_t>(i)};
        }
    }
    // Takes '!' (33) to '~' (126). A space must be written as "space", and a byte of 128 or more
    // fails one of the two bounds whether char is signed or not. The upper bound also keeps the
    // code inside kCharacterNames.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
        return ScriptKey{KeyWord::Character, static_cast<std::uint8_t>(name[0])};
    }
    return std::nullopt;
}

ScriptKey raw_script_key(Keystroke key) {
    // Every kind but Character comes out as Scan, so this is for character and extended keystrokes
    // only; a modifier would lose its kind here.
    return {key.kind == Keystroke::Kind::Character ? KeyWord::Code : KeyWord::Scan, key.code};
}

// A Named code is used as an index unchecked, so it must come from script_key_for_name(). A
// default ScriptKey is Named with code 0, which is "space".
Keystrokes keys_of(ScriptKey key) {
    switch (key.word) {
        case KeyWord::Named: return Keystrokes(kNamedKeys[key.code].key);
        case KeyWord::Character:
            // A capital letter is typed as Shift with the letter.
            if (key.code >= 'A' && key.code <= 'Z') {
                // The letter keeps its capital code: "A" types Shift and then character 65,
                // whereas "code 65" types character 65 alone.
                return Keystrokes(Keystroke::modifier(pc_key::kShift),
                                  Keystroke::character(key.code));
            }
            return Keystrokes(Keystroke::character(key.code));
        case KeyWord::Code: return Keystrokes(Keystroke::character(key.code));
        case KeyWord::Scan: return Keystrokes(Keystroke::extended(key.code));
    }
    // Reached only if the word is none of the enumerators; the result then types nothing.
    return Keystrokes();
}

std::string_view name_of(ScriptKey key) {
    switch (key.word) {
        case KeyWord::Named: return kNamedKeys[key.code].name;
        // A view of one character inside the static table, which has no terminating zero after it.
        case KeyWord::Character: return {&kCharacterNames[key.code], 1};
        case KeyWord::Code: return raw_key_name(kCodeNames, key.code);
        case KeyWord::Scan: return raw_key_name(kScanNames, key.code);
    }
    return {};
}

std::span<const ScriptKeyName> script_key_names() {
    return kNamedKeys;
}

std::optional<Keystrokes> keys_for_name(std::string_view name) {
    const auto key = script_key_for_name(name);
    if (!key) {
        return std::nullopt;
    }
    return keys_of(*key);
}

}  // namespace garvok
