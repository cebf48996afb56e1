#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/machine/keyboard/keystroke.h"

namespace garvok {

// The PC keyboard's codes, as its BIOS puts them in the type-ahead buffer: one table for every
// host (the window, the terminal, the browser page, the script language's key names) and the tests.
namespace pc_key {

// Character codes of the keys that have one of their own.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlEnter = 10;  // Ctrl+Enter types a line feed
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr std::uint8_t kCtrlBackspace = 127;

// Ctrl with a letter gives its control code: A is 1, Z is 26.
inline constexpr std::uint8_t kCtrlA = 1;
// Ctrl with [ \ ] 6 - gives 27 to 31.
inline constexpr std::uint8_t kCtrlLeftBracket = 27;
inline constexpr std::uint8_t kCtrlBackslash = 28;
inline constexpr std::uint8_t kCtrlRightBracket = 29;
inline constexpr std::uint8_t kCtrl6 = 30;
inline constexpr std::uint8_t kCtrlMinus = 31;

// Scan codes, which come after a 0 for keys without a character.
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;

// The shift and lock keys' own scan codes, which type nothing (either Shift gives the left
// one's).
inline constexpr std::uint8_t kShift = 42;
inline constexpr std::uint8_t kCtrl = 29;
inline constexpr std::uint8_t kAlt = 56;
inline constexpr std::uint8_t kCapsLock = 58;
inline constexpr std::uint8_t kNumLock = 69;
inline constexpr std::uint8_t kScrollLock = 70;

// With Alt, the top row's 1 to 9 and 0 give 120 to 129, its - and = 130 and 131.
inline constexpr std::uint8_t kAlt1 = 120;
inline constexpr std::uint8_t kAltMinus = 130;
inline constexpr std::uint8_t kAltEquals = 131;

}  // namespace pc_key

// The keys without a character that every host knows by the key itself.
enum class PcKey : std::uint8_t {
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PgUp,
    Left,
    Right,
    End,
    Down,
    PgDn,
    Ins,
    Del
};

// The keys with a character of their own that every host knows by the key itself.
enum class PcControlKey : std::uint8_t { Enter, Esc, Tab, Backspace, Space };

// The shift keys held as the PC BIOS sees them (AltGr types characters, so it is not Alt).
struct PcShifts {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The scan code a key without a character gives with the shift keys held: Alt wins over Ctrl,
// Ctrl over Shift; a combination the PC has no code for gives the plain one.
std::uint8_t scan_code_of(PcKey key, const PcShifts& shifts);

// Enter, Esc, Tab, Backspace and the space bar with the shift keys held. The PC's BIOS gives
// Ctrl+Enter a line feed, Ctrl+Backspace 127 and Shift+Tab the back-tab scan code; the other
// shift combinations type the plain code.
Keystroke control_key_down(PcControlKey key, const PcShifts& shifts);

// With Alt, a key of the top row ('1' to '9' then '0', '-' and '=') gives 0 and 120 to 131;
// other characters give nothing.
std::optional<std::uint8_t> alt_top_row_scan_code(char top_row_key);

// With Alt, a letter key gives 0 and the scan code of the key where it sits ('a' to 'z').
std::uint8_t alt_letter_scan_code(char lower_case_letter);

// Ctrl with a key of the user's layout: a letter gives 1 to 26, [ \ ] 6 - give 27 to 31; other
// characters give nothing.
std::optional<std::uint8_t> control_code_of(char character);

// A key going down, as a host names it in the PC keyboard's terms before the shift keys count:
// which PC key sits where it was pressed, or for a key that types, where it sits and what the
// user's layout makes it.
struct PcKeyPress {
    enum class Kind : std::uint8_t {
        Control,      // Enter, Esc, Tab, Backspace or the space bar (`control`)
        KeypadEnter,  // the keypad's Enter: Enter, whatever shift keys are held
        Cursor,       // a key without a character (`key`): F1 to F12 and the cursor keys
        Keypad,       // a keypad key with Num Lock off: its cursor key's plain code (`key`),
                      // whatever shift keys are held
        ShiftOrLock,  // Shift, Ctrl, Alt or a lock key: types nothing (`scan_code` names it)
        BreakKey,     // Pause or Scroll Lock: Ctrl+Break with Ctrl, else like a ShiftOrLock
        Typing,       // a key that types a character (`place`, `character`, `typed`)
    };
    Kind kind = Kind::Typing;
    PcControlKey control = PcControlKey::Enter;
    PcKey key = PcKey::F1;
    // The key's own scan code, for a recording to name it; 0: unnamed.
    std::uint8_t scan_code = 0;
    // Where the typing key sits on the PC keyboard, as the character of the PC key there: a
    // letter (either case), or the top row's '0' to '9', '-' and '='; 0 for any other place.
    // Alt goes by the place.
    char place = 0;
    // The ASCII character the user's layout gives the key (a letter in either case); 0 for
    // none. Ctrl goes by the character.
    char character = 0;
    // The code page 437 code of what the key types, where the host knows it with the key going
    // down; none where the character comes later as text, or has no code.
    std::optional<std::uint8_t> typed;

    static constexpr PcKeyPress of_kind(Kind kind) {
        PcKeyPress press;
        press.kind = kind;
        return press;
    }
    static constexpr PcKeyPress control_key(PcControlKey which) {
        PcKeyPress press = of_kind(Kind::Control);
        press.control = which;
        return press;
    }
    static constexpr PcKeyPress keypad_enter() { return of_kind(Kind::KeypadEnter); }
    static constexpr PcKeyPress cursor(PcKey which) {
        PcKeyPress press = of_kind(Kind::Cursor);
        press.key = which;
        return press;
    }
    static constexpr PcKeyPress keypad(PcKey which) {
        PcKeyPress press = of_kind(Kind::Keypad);
        press.key = which;
        return press;
    }
    static constexpr PcKeyPress shift_or_lock(std::uint8_t own_scan_code) {
        PcKeyPress press = of_kind(Kind::ShiftOrLock);
        press.scan_code = own_scan_code;
        return press;
    }
    static constexpr PcKeyPress break_key(std::uint8_t own_scan_code) {
        PcKeyPress press = of_kind(Kind::BreakKey);
        press.scan_code = own_scan_code;
        return press;
    }
    static constexpr PcKeyPress typing(char where, char layout_character,
                                       std::optional<std::uint8_t> typed_code = std::nullopt) {
        PcKeyPress press = of_kind(Kind::Typing);
        press.place = where;
        press.character = layout_character;
        press.typed = typed_code;
        return press;
    }
};

// The keystroke a key going down gives the PC with the shift keys held, the one rule for every
// host. A typing key gives with Alt the Alt code of its place, with Ctrl the control code of its
// character (Alt wins over Ctrl), and else what it types. None: the key gives nothing (Alt or
// Ctrl with a key the PC has no code for, or a character that comes later as text).
std::optional<Keystroke> pc_keystroke(const PcKeyPress& press, const PcShifts& shifts);

}  // namespace garvok
