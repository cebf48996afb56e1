#include "platform/pc_keyboard.h"

namespace garvok {

namespace {

// One key without a character: its scan code alone and with Shift, Ctrl or Alt (0: that
// combination gives the plain code).
struct ExtendedCodes {
    std::uint8_t plain;
    std::uint8_t shifted;
    std::uint8_t with_ctrl;
    std::uint8_t with_alt;
};

// In the order of PcKey.
constexpr std::array<ExtendedCodes, 22> kExtendedCodes = {{
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {71, 0, 119, 0},       // Home
    {72, 0, 0, 0},         // Up
    {73, 0, 132, 0},       // PgUp
    {75, 0, 115, 0},       // Left
    {77, 0, 116, 0},       // Right
    {79, 0, 117, 0},       // End
    {80, 0, 0, 0},         // Down
    {81, 0, 118, 0},       // PgDn
    {82, 0, 0, 0},         // Ins
    {83, 0, 0, 0},         // Del
}};

// The scan codes of the letter keys, A to Z, by where they sit on the PC keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A to M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N to Z
};

}  // namespace

std::uint8_t scan_code_of(PcKey key, const PcShifts& shifts) {
    const ExtendedCodes& codes = kExtendedCodes[static_cast<std::size_t>(key)];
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

std::uint8_t alt_letter_scan_code(char lower_case_letter) {
    return kLetterScanCodes[static_cast<std::size_t>(lower_case_letter - 'a')];
}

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

}  // namespace garvok
