#pragma once

#include <cstdint>

namespace garvok {

// A keystroke: a key going down, as the keyboard reports it. What it types is its key text
// (key_text.h), which the type-ahead buffer holds.
struct Keystroke {
    enum class Kind : std::uint8_t {
        Character,  // a key with a character: code is its code page 437 code
        Extended,   // a key without one (arrows, F1-F10, ...): code is its PC scan code
        Modifier,   // Shift, Ctrl, Alt or a lock key: it types nothing, but it ends sleep_or_key;
                    // code is the key's PC scan code, for a recording to name it (0: unnamed)
        Break,      // Ctrl+Break: the empty key text, which read_key skips
    };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;

    static constexpr Keystroke character(std::uint8_t code) { return {Kind::Character, code}; }
    static constexpr Keystroke extended(std::uint8_t scan_code) {
        return {Kind::Extended, scan_code};
    }
    static constexpr Keystroke modifier(std::uint8_t scan_code = 0) {
        return {Kind::Modifier, scan_code};
    }
    static constexpr Keystroke break_key() { return {Kind::Break, 0}; }
};

// Where a host delivers its keystrokes.
class InputSink {
public:
    virtual void key_down(const Keystroke& key) = 0;

protected:
    ~InputSink() = default;
};

}  // namespace garvok
