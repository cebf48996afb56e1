#include "platform/hosts/window/keyboard_map.h"

#include <array>
#include <span>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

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
        default: return std::nullopt;
    }
}

std::optional<PcKey> key_at(SDL_Scancode scancode, std::span<const ExtendedKey> keys) {
    for (const ExtendedKey& key : keys) {
        if (key.scancode == scancode) {
            return key.key;
        }
    }
    return std::nullopt;
}

// Enter, Esc, Tab, Backspace and the space bar, from the key itself.
std::optional<PcControlKey> control_key_at(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN: return PcControlKey::Enter;
        case SDL_SCANCODE_ESCAPE: return PcControlKey::Esc;
        case SDL_SCANCODE_TAB: return PcControlKey::Tab;
        case SDL_SCANCODE_BACKSPACE: return PcControlKey::Backspace;
        case SDL_SCANCODE_SPACE: return PcControlKey::Space;
        default: return std::nullopt;
    }
}

// The PC key at a typing key's place: a letter, or the top row's digits, - and =.
char place_of(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
    }
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        default: return 0;
    }
}

// The ASCII character of the user's layout on the key, for Ctrl.
char layout_character(SDL_Keycode sym) {
    return sym >= 0 && sym <= 127 ? static_cast<char>(sym) : char{0};
}

// The key as the PC keyboard has it. A typing key's character comes with the text that
// follows, and so do the keypad's digits with Num Lock on.
PcKeyPress key_press(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
    // Pause stops a PC until the next key; it gives no keystroke, and has no code of its own.
    if (scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE) {
        return PcKeyPress::break_key(0);
    }
    if (scancode == SDL_SCANCODE_SCROLLLOCK) {
        return PcKeyPress::break_key(pc_key::kScrollLock);
    }
    if (const std::optional<std::uint8_t> code = modifier_scan_code(scancode)) {
        return PcKeyPress::shift_or_lock(*code);
    }
    if (const std::optional<PcControlKey> control = control_key_at(scancode)) {
        return PcKeyPress::control_key(*control);
    }
    if (const std::optional<PcKey> key = key_at(scancode, kExtendedKeys)) {
        return PcKeyPress::cursor(*key);
    }
    if (scancode == SDL_SCANCODE_KP_ENTER) {
        return PcKeyPress::keypad_enter();
    }
    if ((mod & KMOD_NUM) == 0) {
        if (const std::optional<PcKey> key = key_at(scancode, kKeypadKeys)) {
            return PcKeyPress::keypad(*key);
        }
    }
    return PcKeyPress::typing(place_of(scancode), layout_character(sym));
}

}  // namespace

std::optional<Keystroke> map_key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
    return pc_keystroke(key_press(scancode, sym, mod), shifts_of(mod));
}

bool is_fullscreen_toggle(SDL_Scancode scancode, std::uint16_t mod) {
    return (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) &&
           (mod & KMOD_ALT) != 0;
}

}  // namespace garvok
