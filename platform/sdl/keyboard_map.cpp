#include "platform/sdl/keyboard_map.h"

#include <array>

#include "platform/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

constexpr auto character = KeyDown::character;
constexpr auto extended = KeyDown::extended;
constexpr auto modifier = KeyDown::modifier;
constexpr auto break_key = KeyDown::break_key;

// The modifier state as the PC BIOS sees it. AltGr (right Alt, or the layout's mode switch)
// types characters of the layout, so it is not Alt here.
PcShifts shifts_of(std::uint16_t mod) {
    const bool alt_gr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0 && !alt_gr, (mod & KMOD_LALT) != 0};
}

struct ExtendedKey {
    SDL_Scancode scancode;
    PcKey key;
};

constexpr std::array<ExtendedKey, 22> kExtendedKeys = {{
    {SDL_SCANCODE_F1, PcKey::F1},       {SDL_SCANCODE_F2, PcKey::F2},
    {SDL_SCANCODE_F3, PcKey::F3},       {SDL_SCANCODE_F4, PcKey::F4},
    {SDL_SCANCODE_F5, PcKey::F5},       {SDL_SCANCODE_F6, PcKey::F6},
    {SDL_SCANCODE_F7, PcKey::F7},       {SDL_SCANCODE_F8, PcKey::F8},
    {SDL_SCANCODE_F9, PcKey::F9},       {SDL_SCANCODE_F10, PcKey::F10},
    {SDL_SCANCODE_F11, PcKey::F11},     {SDL_SCANCODE_F12, PcKey::F12},
    {SDL_SCANCODE_HOME, PcKey::Home},   {SDL_SCANCODE_UP, PcKey::Up},
    {SDL_SCANCODE_PAGEUP, PcKey::PgUp}, {SDL_SCANCODE_LEFT, PcKey::Left},
    {SDL_SCANCODE_RIGHT, PcKey::Right}, {SDL_SCANCODE_END, PcKey::End},
    {SDL_SCANCODE_DOWN, PcKey::Down},   {SDL_SCANCODE_PAGEDOWN, PcKey::PgDn},
    {SDL_SCANCODE_INSERT, PcKey::Ins},  {SDL_SCANCODE_DELETE, PcKey::Del},
}};

// The keypad's keys with Num Lock off: the cursor keys they carry on the PC keyboard. With Num
// Lock on they type their digits as text.
constexpr std::array<ExtendedKey, 10> kKeypadKeys = {{
    {SDL_SCANCODE_KP_7, PcKey::Home},
    {SDL_SCANCODE_KP_8, PcKey::Up},
    {SDL_SCANCODE_KP_9, PcKey::PgUp},
    {SDL_SCANCODE_KP_4, PcKey::Left},
    {SDL_SCANCODE_KP_6, PcKey::Right},
    {SDL_SCANCODE_KP_1, PcKey::End},
    {SDL_SCANCODE_KP_2, PcKey::Down},
    {SDL_SCANCODE_KP_3, PcKey::PgDn},
    {SDL_SCANCODE_KP_0, PcKey::Ins},
    {SDL_SCANCODE_KP_PERIOD, PcKey::Del},
}};

// The PC scan code of a shift or lock key, which gives no keystroke.
std::optional<std::uint8_t> modifier_scan_code(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return pc_key::kShift;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return pc_key::kCtrl;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_MODE: return pc_key::kAlt;
        case SDL_SCANCODE_CAPSLOCK: return pc_key::kCapsLock;
        case SDL_SCANCODE_NUMLOCKCLEAR: return pc_key::kNumLock;
        case SDL_SCANCODE_SCROLLLOCK: return pc_key::kScrollLock;
        default: return std::nullopt;
    }
}

std::optional<KeyDown> extended_key(SDL_Scancode scancode, const PcShifts& shifts) {
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.scancode == scancode) {
            return extended(scan_code_of(key.key, shifts));
        }
    }
    return std::nullopt;
}

std::optional<KeyDown> keypad_key(SDL_Scancode scancode, std::uint16_t mod) {
    if (scancode == SDL_SCANCODE_KP_ENTER) {
        return character(pc_key::kEnter);
    }
    if ((mod & KMOD_NUM) != 0) {
        return std::nullopt;
    }
    for (const ExtendedKey& key : kKeypadKeys) {
        if (key.scancode == scancode) {
            return extended(scan_code_of(key.key, {}));
        }
    }
    return std::nullopt;
}

// Enter, Esc, Tab, Backspace and the space bar, from the key itself.
std::optional<KeyDown> control_key(SDL_Scancode scancode, const PcShifts& shifts) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN: return control_key_down(PcControlKey::Enter, shifts);
        case SDL_SCANCODE_ESCAPE: return control_key_down(PcControlKey::Esc, shifts);
        case SDL_SCANCODE_TAB: return control_key_down(PcControlKey::Tab, shifts);
        case SDL_SCANCODE_BACKSPACE: return control_key_down(PcControlKey::Backspace, shifts);
        case SDL_SCANCODE_SPACE: return control_key_down(PcControlKey::Space, shifts);
        default: return std::nullopt;
    }
}

// Ctrl with a letter of the user's layout gives its control code, as the PC's table says.
std::optional<KeyDown> control_character(SDL_Keycode sym) {
    if (sym < 0 || sym > 127) {
        return std::nullopt;
    }
    if (std::optional<std::uint8_t> code = control_code_of(static_cast<char>(sym))) {
        return character(*code);
    }
    return std::nullopt;
}

// The top row's digits, - and = by where they sit.
std::optional<char> top_row_character(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        default: return std::nullopt;
    }
}

std::optional<KeyDown> alt_character_key(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return extended(alt_letter_scan_code(static_cast<char>('a' + (scancode - SDL_SCANCODE_A))));
    }
    if (const std::optional<char> top_row = top_row_character(scancode)) {
        if (const std::optional<std::uint8_t> code = alt_top_row_scan_code(*top_row)) {
            return extended(*code);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyDown> map_key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
    const PcShifts shifts = shifts_of(mod);
    const bool pause = scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE;
    if (shifts.ctrl && (pause || scancode == SDL_SCANCODE_SCROLLLOCK)) {
        return break_key();
    }
    // Pause stops a PC until the next key; it gives no keystroke, and has no code of its own.
    if (pause) {
        return KeyDown::modifier();
    }
    if (const std::optional<std::uint8_t> code = modifier_scan_code(scancode)) {
        return modifier(*code);
    }
    if (std::optional<KeyDown> key = control_key(scancode, shifts)) {
        return key;
    }
    if (std::optional<KeyDown> key = extended_key(scancode, shifts)) {
        return key;
    }
    if (std::optional<KeyDown> key = keypad_key(scancode, mod)) {
        return key;
    }
    if (shifts.alt) {
        return alt_character_key(scancode);
    }
    if (shifts.ctrl) {
        return control_character(sym);
    }
    return std::nullopt;
}

bool is_fullscreen_toggle(SDL_Scancode scancode, std::uint16_t mod) {
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
           (mod & KMOD_ALT) != 0;
}

}  // namespace garvok
