/*
 * Turns a key press described in PC terms, plus the shift keys held, into the keystroke the PC
 * would give. pc_keystroke() picks a rule by the kind of press: fixed keys go through small
 * switches, cursor keys through a table of scan codes, and typing keys through the Alt, Ctrl or
 * plain path. The functions keep no state, so a result depends on the arguments alone.
 */
#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

// One key without a character: its scan code alone and with Shift, Ctrl or Alt (0: that
// combination gives the plain code).
struct ExtendedCodes {
    // The last resort of scan_code_of(), so unlike the other three it must not be 0.
    std::uint8_t plain;
    std::uint8_t shifted;
    std::uint8_t with_ctrl;
    std::uint8_t with_alt;
};

// In the order of PcKey.
constexpr std::array<ExtendedCodes, 22> kExtendedCodes = {{
    {pc_key::kF1, 84, 94, 104},       // F1
    {pc_key::kF1 + 1, 85, 95, 105},   // F2
    {pc_key::kF1 + 2, 86, 96, 106},   // F3
    {pc_key::kF1 + 3, 87, 97, 107},   // F4
    {pc_key::kF1 + 4, 88, 98, 108},   // F5
    {pc_key::kF1 + 5, 89, 99, 109},   // F6
    {pc_key::kF1 + 6, 90, 100, 110},  // F7
    {pc_key::kF1 + 7, 91, 101, 111},  // F8
    {pc_key::kF1 + 8, 92, 102, 112},  // F9
    {pc_key::kF10, 93, 103, 113},     // F10
    {pc_key::kF11, 135, 137, 139},    // F11
    {pc_key::kF12, 136, 138, 140},    // F12
    {pc_key::kHome, 0, 119, 0},       // Home
    {pc_key::kUp, 0, 0, 0},           // Up
    {pc_key::kPgUp, 0, 132, 0},       // PgUp
    {pc_key::kLeft, 0, 115, 0},       // Left
    {pc_key::kRight, 0, 116, 0},      // Right
    {pc_key::kEnd, 0, 117, 0},        // End
    {pc_key::kDown, 0, 0, 0},         // Down
    {pc_key::kPgDn, 0, 118, 0},       // PgDn
    {pc_key::kIns, 0, 0, 0},          // Ins
    {pc_key::kDel, 0, 0, 0},          // Del
}};

// The scan codes of the letter keys, A to Z, by where they sit on the PC keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

// Changes ASCII letters only and does not depend on the locale; other characters pass through.
char lower_case(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// Alt with a typing key: the Alt code of the PC key where it sits, if it has one.
std::optional<Keystroke> alt_keystroke(char place) {
    const char key = lower_case(place);
    // This check keeps the table index in alt_letter_scan_code() within range. For place 'Q' the
    // key is 'q', index 16, which gives scan code 16.
    if (key >= 'a' && key <= 'z') {
        return Keystroke::extended(alt_letter_scan_code(key));
    }
    if (const std::optional<std::uint8_t> code = alt_top_row_scan_code(key)) {
        return Keystroke::extended(*code);
    }
    return std::nullopt;
}

std::optional<Keystroke> typing_keystroke(const PcKeyPress& press, const PcShifts& shifts) {
    // Alt is tested first and returns either way, so Ctrl+Alt with a key that has no Alt code
    // gives nothing rather than a control code.
    if (shifts.alt) {
        return alt_keystroke(press.place);
    }
    if (shifts.ctrl) {
        // Lowering the case first makes Ctrl+C and Ctrl+Shift+C the same: 'c' is 2 past 'a', so
        // both give 1 + 2 = 3.
        if (const std::optional<std::uint8_t> code = control_code_of(lower_case(press.character))) {
            return Keystroke::character(*code);
        }
        return std::nullopt;
    }
    if (press.typed) {
        return Keystroke::character(*press.typed);
    }
    return std::nullopt;
}

}  // namespace

std::uint8_t scan_code_of(PcKey key, const PcShifts& shifts) {
    // The enum value is the row index, so PcKey and the table must change together; a reordering
    // would compile and give wrong codes.
    const ExtendedCodes& codes = kExtendedCodes[static_cast<std::size_t>(key)];
    // A 0 entry passes on to the next shift key held, not straight to the plain code:
    // Ctrl+Alt+Home has no Alt entry and gives the Ctrl code 119, while Alt+Home gives the plain
    // 71.
    if (shifts.alt && codes.with_alt != 0) {
        return codes.with_alt;
    }
    if (shifts.ctrl && codes.with_ctrl != 0) {
        return codes.with_ctrl;
    }
    if (shifts.shift && codes.shifted != 0) {
        return codes.shifted;
    }
    return codes.plain;
}

// Alt is not looked at here, so Alt+Enter types the same as Enter.
Keystroke control_key_down(PcControlKey key, const PcShifts& shifts) {
    switch (key) {
        case PcControlKey::Enter:
            return Keystroke::character(shifts.ctrl ? pc_key::kCtrlEnter : pc_key::kEnter);
        case PcControlKey::Esc: return Keystroke::character(pc_key::kEsc);
        case PcControlKey::Tab:
            return shifts.shift ? Keystroke::extended(pc_key::kShiftTab)
                                : Keystroke::character(pc_key::kTab);
        case PcControlKey::Backspace:
            return Keystroke::character(shifts.ctrl ? pc_key::kCtrlBackspace : pc_key::kBackspace);
        case PcControlKey::Space: return Keystroke::character(pc_key::kSpace);
    }
    // Every enumerator returns above; this only gives a value outside the enum a defined result.
    return Keystroke::character(pc_key::kSpace);
}

std::optional<std::uint8_t> alt_top_row_scan_code(char top_row_key) {
    // The codes run on from '1', so '3' gives 120 + 2 = 122 and '0', as the tenth key, 129.
    if (top_row_key >= '1' && top_row_key <= '9') {
        return static_cast<std::uint8_t>(pc_key::kAlt1 + (top_row_key - '1'));
    }
    switch (top_row_key) {
        // 0 comes after 9, as on the keyboard's top row.
        case '0': return static_cast<std::uint8_t>(pc_key::kAlt1 + 9);
        case '-': return pc_key::kAltMinus;
        case '=': return pc_key::kAltEquals;
        default: return std::nullopt;
    }
}

// The letter must be lower case, as it indexes the table without a check; alt_keystroke() makes
// sure of that.
std::uint8_t alt_letter_scan_code(char lower_case_letter) {
    return kLetterScanCodes[static_cast<std::size_t>(lower_case_letter - 'a')];
}

// An upper-case letter gives none, so callers lower the case first.
std::optional<std::uint8_t> control_code_of(char character) {
    if (character >= 'a' && character <= 'z') {
        return static_cast<std::uint8_t>(pc_key::kCtrlA + (character - 'a'));
    }
    switch (character) {
        case '[': return pc_key::kCtrlLeftBracket;
        case '\\': return pc_key::kCtrlBackslash;
        case ']': return pc_key::kCtrlRightBracket;
        case '6': return pc_key::kCtrl6;
        case '-': return pc_key::kCtrlMinus;
        default: return std::nullopt;
    }
}

std::optional<Keystroke> pc_keystroke(const PcKeyPress& press, const PcShifts& shifts) {
    using Kind = PcKeyPress::Kind;
    switch (press.kind) {
        case Kind::Control: return control_key_down(press.control, shifts);
        case Kind::KeypadEnter: return Keystroke::character(pc_key::kEnter);
        case Kind::Cursor: return Keystroke::extended(scan_code_of(press.key, shifts));
        // Empty shifts force the plain column: with Ctrl held, keypad Home still gives 71, where
        // the cursor key gives 119.
        case Kind::Keypad: return Keystroke::extended(scan_code_of(press.key, {}));
        case Kind::ShiftOrLock: return Keystroke::modifier(press.scan_code);
        case Kind::BreakKey:
            // Without Ctrl the key types nothing but still counts as a key going down, under its
            // own scan code.
            return shifts.ctrl ? Keystroke::break_key() : Keystroke::modifier(press.scan_code);
        case Kind::Typing: return typing_keystroke(press, shifts);
    }
    return std::nullopt;
}

}  // namespace garvok
