// The PC keyboard's rule for a key going down with the shift keys held, against the codes the
// PC's BIOS gives, written out here rather than taken from the table under test.

#include "platform/machine/keyboard/pc_keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace garvok {

namespace {

// Gives a keystroke as one text, its kind and then its code, such as "ext 59", and a missing
// keystroke as "nothing". One string comparison then checks presence, kind and code together, and
// a failing test prints both sides in readable form.
std::string describe(const std::optional<Keystroke>& key) {
    // Indexed by the numeric value of the keystroke's kind, so the names must stand in the order
    // of that enum. A kind numbered 4 or more would read past the end and needs its name added
    // here first.
    static constexpr const char* kKinds[] = {"char", "ext", "mod", "break"};
    if (!key) {
        return "nothing";
    }
    return std::string(kKinds[static_cast<int>(key->kind)]) + " " + std::to_string(key->code);
}

// Each constant names only the key held; the members left out keep their defaults, so two checks
// of one key differ by the shift keys alone.
constexpr PcShifts kNone{};
constexpr PcShifts kShift{.shift = true};
constexpr PcShifts kCtrl{.ctrl = true};
constexpr PcShifts kAlt{.alt = true};

// A key without a character: 0 and these scan codes alone, with Shift, with Ctrl, with Alt.
struct ExtendedRow {
    const char* name;
    PcKey key;
    int plain;
    int shifted;
    int with_ctrl;
    int with_alt;
};

// For F1 to F10 Shift adds 25 to the plain code, Ctrl 35 and Alt 45: F1's 59 becomes 84, 94 and
// 104. F11 and F12 lie apart and go up by twos, F11 as 133, 135, 137 and 139. Of the other ten
// keys only Home, End, PgUp, PgDn, Left and Right change, and only with Ctrl, by no regular step,
// so the codes are written out one by one.
constexpr ExtendedRow kExtendedRows[] = {
    {"F1", PcKey::F1, 59, 84, 94, 104},       {"F2", PcKey::F2, 60, 85, 95, 105},
    {"F3", PcKey::F3, 61, 86, 96, 106},       {"F4", PcKey::F4, 62, 87, 97, 107},
    {"F5", PcKey::F5, 63, 88, 98, 108},       {"F6", PcKey::F6, 64, 89, 99, 109},
    {"F7", PcKey::F7, 65, 90, 100, 110},      {"F8", PcKey::F8, 66, 91, 101, 111},
    {"F9", PcKey::F9, 67, 92, 102, 112},      {"F10", PcKey::F10, 68, 93, 103, 113},
    {"F11", PcKey::F11, 133, 135, 137, 139},  {"F12", PcKey::F12, 134, 136, 138, 140},
    {"Home", PcKey::Home, 71, 71, 119, 71},   {"Up", PcKey::Up, 72, 72, 72, 72},
    {"PgUp", PcKey::PgUp, 73, 73, 132, 73},   {"Left", PcKey::Left, 75, 75, 115, 75},
    {"Right", PcKey::Right, 77, 77, 116, 77}, {"End", PcKey::End, 79, 79, 117, 79},
    {"Down", PcKey::Down, 80, 80, 80, 80},    {"PgDn", PcKey::PgDn, 81, 81, 118, 81},
    {"Ins", PcKey::Ins, 82, 82, 82, 82},      {"Del", PcKey::Del, 83, 83, 83, 83},
};

// Tries 22 keys in four states, 88 checks in all. EXPECT_EQ lets the test go on after a failure,
// so one wrong code does not hide the others, and the message names the key and what was held.
TEST(PcKeyboard, KeysWithoutACharacterGiveTheirScanCodeForEachShiftKey) {
    for (const ExtendedRow& row : kExtendedRows) {
        const PcKeyPress press = PcKeyPress::cursor(row.key);
        // Ties each state of the shift keys to the member of the row that holds its code; a state
        // paired with the wrong member would fail for F1 at once, whose four codes all differ.
        const struct {
            const char* held;
            PcShifts shifts;
            int code;
        } columns[] = {{"alone", kNone, row.plain},
                       {"with Shift", kShift, row.shifted},
                       {"with Ctrl", kCtrl, row.with_ctrl},
                       {"with Alt", kAlt, row.with_alt}};
        for (const auto& column : columns) {
            EXPECT_EQ(describe(pc_keystroke(press, column.shifts)),
                      "ext " + std::to_string(column.code))
                << row.name << " " << column.held;
        }
    }
}

// The letter keys with Alt: 0 and the scan code of where each sits, A to Z.
TEST(PcKeyboard, AltWithALetterGivesTheScanCodeOfItsPlace) {
    // The codes follow the rows of the keyboard, not the alphabet: Q, W and E are 16, 17 and 18,
    // but A is 30 and B 48. The list is indexed by letter, A at 0 to Z at 25.
    constexpr int kScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) {
        const char letter = static_cast<char>('a' + i);
        // The same letter is given three times because only the key's place matters with Alt;
        // kCases has the presses where place and layout differ.
        const PcKeyPress press = PcKeyPress::typing(letter, letter, letter);
        EXPECT_EQ(describe(pc_keystroke(press, kAlt)), "ext " + std::to_string(kScanCodes[i]))
            << letter;
    }
}

struct Case {
    const char* name;
    PcKeyPress press;
    PcShifts shifts;
    // Written as describe() gives it, so "nothing" stands for a press that yields no keystroke.
    const char* expected;
};

// A key whose place, layout character and typed code are all one character. Cases in which these
// differ call PcKeyPress::typing directly.
constexpr PcKeyPress typing(char key) {
    return PcKeyPress::typing(key, key, static_cast<std::uint8_t>(key));
}

// The typing cases tell the three arguments apart: ('y', 'z') gives 26 with Ctrl, from the
// layout's z, but 21 with Alt, from the place of Y. The third is the code typed with neither held,
// and without it a plain press gives nothing. Ctrl gives a capital's or bracket's code less 64, so
// Z, 90, gives 26 and [, 91, gives 27; 6 and - do not fit that sum. With Ctrl and Alt both held,
// Left falls back to its Ctrl code, but ] gives nothing.
const Case kCases[] = {
    // Alt wins over Ctrl, Ctrl over Shift.
    {"Ctrl+Alt+F1", PcKeyPress::cursor(PcKey::F1), {.ctrl = true, .alt = true}, "ext 104"},
    {"Shift+Ctrl+F1", PcKeyPress::cursor(PcKey::F1), {.shift = true, .ctrl = true}, "ext 94"},
    {"Ctrl+Alt+Left, which has no Alt code, gives Ctrl's",
     PcKeyPress::cursor(PcKey::Left),
     {.ctrl = true, .alt = true},
     "ext 115"},
    // The keys with a character of their own.
    {"Enter", PcKeyPress::control_key(PcControlKey::Enter), kNone, "char 13"},
    {"Ctrl+Enter", PcKeyPress::control_key(PcControlKey::Enter), kCtrl, "char 10"},
    {"Shift+Enter", PcKeyPress::control_key(PcControlKey::Enter), kShift, "char 13"},
    {"Esc", PcKeyPress::control_key(PcControlKey::Esc), kNone, "char 27"},
    {"Alt+Esc", PcKeyPress::control_key(PcControlKey::Esc), kAlt, "char 27"},
    {"Tab", PcKeyPress::control_key(PcControlKey::Tab), kNone, "char 9"},
    {"Shift+Tab", PcKeyPress::control_key(PcControlKey::Tab), kShift, "ext 15"},
    {"Backspace", PcKeyPress::control_key(PcControlKey::Backspace), kNone, "char 8"},
    {"Ctrl+Backspace", PcKeyPress::control_key(PcControlKey::Backspace), kCtrl, "char 127"},
    {"space bar", PcKeyPress::control_key(PcControlKey::Space), kNone, "char 32"},
    {"Ctrl+space bar", PcKeyPress::control_key(PcControlKey::Space), kCtrl, "char 32"},
    {"keypad Enter with Ctrl", PcKeyPress::keypad_enter(), kCtrl, "char 13"},
    // The keypad with Num Lock off: its cursor keys' plain codes.
    {"keypad 7", PcKeyPress::keypad(PcKey::Home), kNone, "ext 71"},
    {"keypad 8", PcKeyPress::keypad(PcKey::Up), kNone, "ext 72"},
    {"keypad 3", PcKeyPress::keypad(PcKey::PgDn), kNone, "ext 81"},
    {"keypad 0", PcKeyPress::keypad(PcKey::Ins), kNone, "ext 82"},
    {"keypad .", PcKeyPress::keypad(PcKey::Del), kNone, "ext 83"},
    {"keypad 4 with Ctrl", PcKeyPress::keypad(PcKey::Left), kCtrl, "ext 75"},
    // Ctrl with the layout's character.
    {"Ctrl+A", typing('a'), kCtrl, "char 1"},
    {"Ctrl+Z", typing('z'), kCtrl, "char 26"},
    {"Ctrl+Shift+Z", typing('Z'), {.shift = true, .ctrl = true}, "char 26"},
    {"Ctrl+[", typing('['), kCtrl, "char 27"},
    {"Ctrl+\\", typing('\\'), kCtrl, "char 28"},
    {"Ctrl+]", typing(']'), kCtrl, "char 29"},
    {"Ctrl+6", typing('6'), kCtrl, "char 30"},
    {"Ctrl+-", typing('-'), kCtrl, "char 31"},
    {"Ctrl+1 has no code", typing('1'), kCtrl, "nothing"},
    {"Ctrl with the layout's Z where the PC has Y", PcKeyPress::typing('y', 'z'), kCtrl, "char 26"},
    // Alt with the key's place.
    {"Alt+A", typing('a'), kAlt, "ext 30"},
    {"Alt+Shift+A", typing('A'), {.shift = true, .alt = true}, "ext 30"},
    {"Alt with the layout's Z where the PC has Y", PcKeyPress::typing('y', 'z'), kAlt, "ext 21"},
    {"Alt+1", typing('1'), kAlt, "ext 120"},
    {"Alt+9", typing('9'), kAlt, "ext 128"},
    {"Alt+0", typing('0'), kAlt, "ext 129"},
    {"Alt+-", typing('-'), kAlt, "ext 130"},
    {"Alt+=", typing('='), kAlt, "ext 131"},
    {"Alt+, has no code", typing(','), kAlt, "nothing"},
    {"Ctrl+Alt+C", typing('c'), {.ctrl = true, .alt = true}, "ext 46"},
    {"Ctrl+Alt+], which has no Alt code", typing(']'), {.ctrl = true, .alt = true}, "nothing"},
    // What a typing key types without Ctrl or Alt.
    {"a", typing('a'), kNone, "char 97"},
    {"Shift+a as typed", PcKeyPress::typing('a', 'a', 'A'), kShift, "char 65"},
    {"e acute", PcKeyPress::typing('2', 0, 0x82), kNone, "char 130"},
    {"a character that comes later as text", PcKeyPress::typing('a', 'a'), kNone, "nothing"},
    // The shift and lock keys, Pause and Scroll Lock.
    {"Shift", PcKeyPress::shift_or_lock(42), kShift, "mod 42"},
    {"Caps Lock with Ctrl", PcKeyPress::shift_or_lock(58), kCtrl, "mod 58"},
    {"Pause", PcKeyPress::break_key(0), kNone, "mod 0"},
    {"Scroll Lock", PcKeyPress::break_key(70), kNone, "mod 70"},
    {"Ctrl+Pause", PcKeyPress::break_key(0), kCtrl, "break 0"},
    {"Ctrl+Scroll Lock", PcKeyPress::break_key(70), kCtrl, "break 0"},
};

TEST(PcKeyboard, KeysWithTheShiftKeysHeldGiveThePcsKeystrokes) {
    for (const Case& c : kCases) {
        // The left side is a std::string, so the expected text is compared by content and not by
        // address. The name is printed because all cases fail on this same line.
        EXPECT_EQ(describe(pc_keystroke(c.press, c.shifts)), c.expected) << c.name;
    }
}

}  // namespace

}  // namespace garvok
