#include "platform/sdl/keyboard_map.h"

#include <array>

#include "platform/charset.h"

namespace garvok {

namespace {

constexpr auto character = KeyDown::character;
constexpr auto extended = KeyDown::extended;
constexpr auto modifier = KeyDown::modifier;
constexpr auto break_key = KeyDown::break_key;

// The modifier state as the PC BIOS sees it. AltGr (right Alt, or the layout's mode switch)
// types characters of the layout, so it is not Alt here.
struct Shifts {
    bool shift;
    bool ctrl;
    bool alt;
};

Shifts shifts_of(std::uint16_t mod) {
    const bool alt_gr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0 && !alt_gr, (mod & KMOD_LALT) != 0};
}

// One key without a character: its scan code alone and with Shift, Ctrl or Alt (0: that
// combination gives the plain code).
struct ExtendedKey {
    SDL_Scancode scancode;
    std::uint8_t plain;
    std::uint8_t shifted;
    std::uint8_t with_ctrl;
    std::uint8_t with_alt;
};

constexpr std::array<ExtendedKey, 22> kExtendedKeys = {{
    {SDL_SCANCODE_F1, 59, 84, 94, 104},     {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},     {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},     {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},    {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},    {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139}, {SDL_SCANCODE_F12, 134, 136, 138, 140},
    {SDL_SCANCODE_HOME, 71, 0, 119, 0},     {SDL_SCANCODE_UP, 72, 0, 0, 0},
    {SDL_SCANCODE_PAGEUP, 73, 0, 132, 0},   {SDL_SCANCODE_LEFT, 75, 0, 115, 0},
    {SDL_SCANCODE_RIGHT, 77, 0, 116, 0},    {SDL_SCANCODE_END, 79, 0, 117, 0},
    {SDL_SCANCODE_DOWN, 80, 0, 0, 0},       {SDL_SCANCODE_PAGEDOWN, 81, 0, 118, 0},
    {SDL_SCANCODE_INSERT, 82, 0, 0, 0},     {SDL_SCANCODE_DELETE, 83, 0, 0, 0},
}};

// The keypad's keys with Num Lock off: the cursor keys they carry on the PC keyboard. With Num
// Lock on they type their digits as text.
struct KeypadKey {
    SDL_Scancode scancode;
    std::uint8_t scan_code;
};

constexpr std::array<KeypadKey, 10> kKeypadKeys = {{
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
}};

// With Alt, the letter and digit keys give 0 and the scan code of the key where it sits.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

bool is_modifier(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
        case SDL_SCANCODE_MODE:
        case SDL_SCANCODE_CAPSLOCK:
        case SDL_SCANCODE_NUMLOCKCLEAR:
        case SDL_SCANCODE_SCROLLLOCK:
        // Pause stops a PC until the next key; it gives no keystroke.
        case SDL_SCANCODE_PAUSE: return true;
        default: return false;
    }
}

std::optional<KeyDown> extended_key(SDL_Scancode scancode, const Shifts& shifts) {
    for (const ExtendedKey& key : kExtendedKeys) {
        if (key.scancode != scancode) {
            continue;
        }
        std::uint8_t code = key.plain;
        if (shifts.alt && key.with_alt != 0) {
            code = key.with_alt;
        } else if (shifts.ctrl && key.with_ctrl != 0) {
            code = key.with_ctrl;
        } else if (shifts.shift && key.shifted != 0) {
            code = key.shifted;
        }
        return extended(code);
    }
    return std::nullopt;
}

std::optional<KeyDown> keypad_key(SDL_Scancode scancode, std::uint16_t mod) {
    if (scancode == SDL_SCANCODE_KP_ENTER) {
        return character(13);
    }
    if ((mod & KMOD_NUM) != 0) {
        return std::nullopt;
    }
    for (const KeypadKey& key : kKeypadKeys) {
        if (key.scancode == scancode) {
            return extended(key.scan_code);
        }
    }
    return std::nullopt;
}

// Enter, Esc, Tab, Backspace and the space bar, from the key itself.
std::optional<KeyDown> control_key(SDL_Scancode scancode, const Shifts& shifts) {
    switch (scancode) {
        case SDL_SCANCODE_RETURN: return character(shifts.ctrl ? 10 : 13);
        case SDL_SCANCODE_ESCAPE: return character(27);
        case SDL_SCANCODE_TAB: return shifts.shift ? extended(15) : character(9);
        case SDL_SCANCODE_BACKSPACE: return character(shifts.ctrl ? 127 : 8);
        case SDL_SCANCODE_SPACE: return character(' ');
        default: return std::nullopt;
    }
}

// Ctrl with a letter of the user's layout gives its control code, 1 to 26; Ctrl with [ \ ] 6 -
// gives 27 to 31 as on the PC.
std::optional<KeyDown> control_character(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) {
        return character(static_cast<std::uint8_t>(sym - SDLK_a + 1));
    }
    switch (sym) {
        case SDLK_LEFTBRACKET: return character(27);
        case SDLK_BACKSLASH: return character(28);
        case SDLK_RIGHTBRACKET: return character(29);
        case SDLK_6: return character(30);
        case SDLK_MINUS: return character(31);
        default: return std::nullopt;
    }
}

std::optional<KeyDown> alt_character_key(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return extended(kLetterScanCodes[static_cast<std::size_t>(scancode - SDL_SCANCODE_A)]);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        // 1 to 9 then 0, as on the keyboard's top row.
        return extended(static_cast<std::uint8_t>(120 + (scancode - SDL_SCANCODE_1)));
    }
    if (scancode == SDL_SCANCODE_MINUS) {
        return extended(130);
    }
    if (scancode == SDL_SCANCODE_EQUALS) {
        return extended(131);
    }
    return std::nullopt;
}

}  // namespace

std::optional<KeyDown> map_key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod) {
    const Shifts shifts = shifts_of(mod);
    const bool pause = scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE;
    if (shifts.ctrl && (pause || scancode == SDL_SCANCODE_SCROLLLOCK)) {
        return break_key();
    }
    if (is_modifier(scancode) || pause) {
        return modifier();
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

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
    if (code_point >= U' ' && code_point < 127) {
        return static_cast<std::uint8_t>(code_point);
    }
    // Two Greek letters the PC's set shows with the look-alike it has.
    if (code_point == U'\u03B2') {  // beta, shown as sharp s
        return std::uint8_t{0xE1};
    }
    if (code_point == U'\u03BC') {  // mu, shown as the micro sign
        return std::uint8_t{0xE6};
    }
    for (int code = 128; code < 256; ++code) {
        if (cp437_to_unicode(static_cast<std::uint8_t>(code)) == code_point) {
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace garvok
