#include "platform/web/browser_keys.h"

#include <array>

#include "platform/base/utf8.h"
#include "platform/keyboard/pc_keyboard.h"
#include "platform/screen/charset.h"

namespace garvok {

namespace {

constexpr auto character = KeyDown::character;
constexpr auto extended = KeyDown::extended;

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

constexpr std::array<std::string_view, 9> kModifierKeys = {
    "Shift", "Control", "Alt", "AltGraph", "CapsLock", "NumLock", "ScrollLock",
    // Pause stops a PC until the next key; it gives no keystroke.
    "Pause", "Cancel"};

bool is_modifier(std::string_view key) {
    for (const std::string_view name : kModifierKeys) {
        if (key == name) {
            return true;
        }
    }
    return false;
}

// Enter, Esc, Tab, Backspace and the space bar, from where the key sits (or, for events that
// name no place, from the key).
std::optional<KeyDown> control_key(std::string_view key, std::string_view code,
                                   const PcShifts& shifts) {
    const std::string_view which = code.empty() ? key : code;
    if (which == "Enter") {
        return control_key_down(PcControlKey::Enter, shifts);
    }
    if (which == "NumpadEnter") {
        return character(pc_key::kEnter);
    }
    if (which == "Escape") {
        return control_key_down(PcControlKey::Esc, shifts);
    }
    if (which == "Tab") {
        return control_key_down(PcControlKey::Tab, shifts);
    }
    if (which == "Backspace") {
        return control_key_down(PcControlKey::Backspace, shifts);
    }
    if (which == "Space" || (code.empty() && key == " ")) {
        return control_key_down(PcControlKey::Space, shifts);
    }
    return std::nullopt;
}

std::optional<KeyDown> extended_key(std::string_view key, const PcShifts& shifts) {
    for (const NamedKey& named : kExtendedKeys) {
        if (named.name == key) {
            return extended(scan_code_of(named.key, shifts));
        }
    }
    return std::nullopt;
}

// The top row's digits, - and = by where they sit.
std::optional<char> top_row_character(std::string_view code) {
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return code[5];
    }
    if (code == "Minus") {
        return '-';
    }
    if (code == "Equal") {
        return '=';
    }
    return std::nullopt;
}

// With Alt, the key's place decides: letters and the top row's digits, - and =.
std::optional<KeyDown> alt_character_key(std::string_view code) {
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return extended(alt_letter_scan_code(static_cast<char>(code[3] - 'A' + 'a')));
    }
    if (const std::optional<char> top_row = top_row_character(code)) {
        if (const std::optional<std::uint8_t> scan_code = alt_top_row_scan_code(*top_row)) {
            return extended(*scan_code);
        }
    }
    return std::nullopt;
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

// Ctrl with a character of the player's layout gives its control code, as the PC's table says.
std::optional<KeyDown> control_character(std::string_view key) {
    const std::optional<char32_t> typed = single_character(key);
    if (!typed || *typed > 127) {
        return std::nullopt;
    }
    char ascii = static_cast<char>(*typed);
    if (ascii >= 'A' && ascii <= 'Z') {
        ascii = static_cast<char>(ascii - 'A' + 'a');
    }
    if (std::optional<std::uint8_t> code = control_code_of(ascii)) {
        return character(*code);
    }
    return std::nullopt;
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

std::optional<KeyDown> map_browser_key(std::string_view key, std::string_view code,
                                       const BrowserModifiers& modifiers) {
    const PcShifts shifts = shifts_of(modifiers);
    const bool pause = key == "Pause" || key == "Cancel" || code == "Pause";
    if (shifts.ctrl && (pause || key == "ScrollLock" || code == "ScrollLock")) {
        return KeyDown::break_key();
    }
    if (is_modifier(key)) {
        return KeyDown::modifier();
    }
    if (std::optional<KeyDown> control = control_key(key, code, shifts)) {
        return control;
    }
    if (std::optional<KeyDown> named = extended_key(key, shifts)) {
        return named;
    }
    if (shifts.alt) {
        return alt_character_key(code);
    }
    if (shifts.ctrl) {
        return control_character(key);
    }
    if (const std::optional<char32_t> typed = single_character(key)) {
        if (const std::optional<std::uint8_t> cp437 = unicode_to_cp437(*typed)) {
            return character(*cp437);
        }
    }
    return std::nullopt;
}

void BrowserKeyboard::key_down(std::string_view key, std::string_view code,
                               const BrowserModifiers& modifiers, bool repeat, Nanoseconds now,
                               InputSink& sink) {
    if (repeat) {
        return;  // the browser's repeat: the program keeps its own
    }
    const std::optional<KeyDown> keystroke = map_browser_key(key, code, modifiers);
    const bool repeats = keystroke && (keystroke->kind == KeyDown::Kind::Character ||
                                       keystroke->kind == KeyDown::Kind::Extended);
    if (keystroke) {
        sink.key_down(*keystroke);
    }
    // Shift, Ctrl, Alt, the locks and Ctrl+Break stop the repeat and do not repeat.
    repeat_.press(key_identity(key, code), repeats ? keystroke : std::nullopt, now);
    if (keystroke && !repeats) {
        repeat_.release_all();
    }
}

void BrowserKeyboard::key_up(std::string_view key, std::string_view code) {
    repeat_.release(key_identity(key, code));
}

void BrowserKeyboard::deliver_repeats(Nanoseconds now, InputSink& sink) {
    repeat_.deliver_due(now, sink);
}

}  // namespace garvok
