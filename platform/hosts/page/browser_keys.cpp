#include "platform/hosts/page/browser_keys.h"

#include <array>

#include "platform/machine/base/utf8.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/screen/charset.h"

namespace garvok {

namespace {

// AltGr types characters of the layout (browsers on Windows report it as Ctrl+Alt too), so it
// is neither Ctrl nor Alt here.
PcShifts shifts_of(const BrowserModifiers& modifiers) {
    const bool alt_gr = modifiers.alt_graph;
    return {modifiers.shift, modifiers.ctrl && !alt_gr, modifiers.alt && !alt_gr};
}

struct NamedKey {
    std::string_view name;
    PcKey key;
};

// By the key's own name, which the keypad also gives with Num Lock off.
constexpr std::array<NamedKey, 22> kExtendedKeys = {{
    {"F1", PcKey::F1},
    {"F2", PcKey::F2},
    {"F3", PcKey::F3},
    {"F4", PcKey::F4},
    {"F5", PcKey::F5},
    {"F6", PcKey::F6},
    {"F7", PcKey::F7},
    {"F8", PcKey::F8},
    {"F9", PcKey::F9},
    {"F10", PcKey::F10},
    {"F11", PcKey::F11},
    {"F12", PcKey::F12},
    {"Home", PcKey::Home},
    {"ArrowUp", PcKey::Up},
    {"PageUp", PcKey::PgUp},
    {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},
    {"End", PcKey::End},
    {"ArrowDown", PcKey::Down},
    {"PageDown", PcKey::PgDn},
    {"Insert", PcKey::Ins},
    {"Delete", PcKey::Del},
}};

constexpr std::array<std::string_view, 6> kShiftAndLockKeys = {"Shift",    "Control",  "Alt",
                                                               "AltGraph", "CapsLock", "NumLock"};

bool is_shift_or_lock(std::string_view key) {
    for (const std::string_view name : kShiftAndLockKeys) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

// Pause (which Windows names Cancel with Ctrl) and Scroll Lock: Ctrl+Break with Ctrl.
bool is_break_key(std::string_view key, std::string_view code) {
    return key == "Pause" || key == "Cancel" || key == "ScrollLock" || code == "Pause" ||
           code == "ScrollLock";
}

// Enter, Esc, Tab, Backspace and the space bar, from where the key sits (or, for events that
// name no place, from the key).
std::optional<PcKeyPress> control_key(std::string_view key, std::string_view code) {
    const std::string_view which = code.empty() ? key : code;
    if (which == "Enter") {
        return PcKeyPress::control_key(PcControlKey::Enter);
    }
    if (which == "NumpadEnter") {
        return PcKeyPress::keypad_enter();
    }
    if (which == "Escape") {
        return PcKeyPress::control_key(PcControlKey::Esc);
    }
    if (which == "Tab") {
        return PcKeyPress::control_key(PcControlKey::Tab);
    }
    if (which == "Backspace") {
        return PcKeyPress::control_key(PcControlKey::Backspace);
    }
    if (which == "Space" || (code.empty() && key == " ")) {
        return PcKeyPress::control_key(PcControlKey::Space);
    }
    return std::nullopt;
}

std::optional<PcKey> named_key(std::string_view key) {
    for (const NamedKey& named : kExtendedKeys) {
        if (named.name == key) {
            return named.key;
        }
    }
    return std::nullopt;
}

// The PC key at a typing key's place: the letters and the top row's digits, - and =.
char place_of(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return code[3];
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return code[5];
    }
    if (code == "Minus") {
        return '-';
    }
    if (code == "Equal") {
        return '=';
    }
    return 0;
}

// Decodes `text` when it is exactly one UTF-8 character; none otherwise (a named key such as
// "Dead" or "Unidentified", or malformed text).
std::optional<char32_t> single_character(std::string_view text) {
    const Utf8Character decoded = decode_utf8(text);
    if (decoded.length != text.size()) {
        return std::nullopt;
    }
    return decoded.value;
}

// A typing key: where it sits, and what the player's layout types with it.
PcKeyPress typing_key(std::string_view key, std::string_view code) {
    const std::optional<char32_t> typed = single_character(key);
    const char ascii = typed && *typed <= 127 ? static_cast<char>(*typed) : char{0};
    return PcKeyPress::typing(place_of(code), ascii,
                              typed ? unicode_to_cp437(*typed) : std::nullopt);
}

// The key as the PC keyboard has it.
PcKeyPress key_press(std::string_view key, std::string_view code) {
    if (is_break_key(key, code)) {
        return PcKeyPress::break_key(0);
    }
    if (is_shift_or_lock(key)) {
        return PcKeyPress::shift_or_lock(0);
    }
    if (std::optional<PcKeyPress> control = control_key(key, code)) {
        return *control;
    }
    if (const std::optional<PcKey> named = named_key(key)) {
        return PcKeyPress::cursor(*named);
    }
    return typing_key(key, code);
}

std::uint32_t key_identity(std::string_view key, std::string_view code) {
    // FNV-1a of where the key sits (or of the key, for events that name no place).
    std::uint32_t hash = 2166136261u;
    for (const char c : code.empty() ? key : code) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

}  // namespace

std::optional<Keystroke> map_browser_key(std::string_view key, std::string_view code,
                                         const BrowserModifiers& modifiers) {
    return pc_keystroke(key_press(key, code), shifts_of(modifiers));
}

void BrowserKeyboard::key_down(std::string_view key, std::string_view code,
                               const BrowserModifiers& modifiers, bool repeat, Nanoseconds now,
                               InputSink& sink) {
    if (repeat) {
        return;  // the browser's repeat: the program keeps its own
    }
    const std::optional<Keystroke> keystroke = map_browser_key(key, code, modifiers);
    if (keystroke) {
        sink.key_down(*keystroke);
    }
    repeat_.key_down(key_identity(key, code), keystroke, now);
}

void BrowserKeyboard::key_up(std::string_view key, std::string_view code) {
    repeat_.release(key_identity(key, code));
}

void BrowserKeyboard::deliver_repeats(Nanoseconds now, InputSink& sink) {
    repeat_.deliver_due(now, sink);
}

}  // namespace garvok
