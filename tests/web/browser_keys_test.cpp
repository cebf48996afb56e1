// The page's keys: KeyboardEvent's key and code in, PC keystrokes out, with the PC keyboard's
// own repeat in place of the browser's.

#include "platform/hosts/page/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

// Checks two stages separately: the translation of one browser event into a keystroke, and the
// timing of a held key. The translation test feeds rows of a table to map_browser_key and compares
// the results as text. The timing tests drive a BrowserKeyboard, which passes keystrokes to a
// Recorder, at once on a press and later when deliver_repeats is called. No real clock runs: each
// event or delivery carries its own time, so a test moves time forward by the values it passes.
// Each timing test builds its own keyboard and recorder, so no held key leaks from one to another.
constexpr auto character = Keystroke::character;
constexpr auto extended = Keystroke::extended;

// The cast drops any fraction of a nanosecond; the whole milliseconds used here convert exactly,
// so ms(500) is 500,000,000 and can be compared for equality.
constexpr Nanoseconds ms(double milliseconds) {
    return static_cast<Nanoseconds>(milliseconds * 1'000'000.0);
}

// Puts kind and code into one string, so a single comparison covers both and a failure prints
// something readable. An absent keystroke becomes "nothing", which no real keystroke can produce.
std::string describe(const std::optional<Keystroke>& key) {
    // Indexed by the numeric value of Keystroke::Kind, so the order must follow that enumeration.
    // A kind beyond the fourth would read past the end, so a new one needs a label here too.
    static constexpr const char* kKinds[] = {"char", "ext", "mod", "break"};
    if (!key) {
        return "nothing";
    }
    return std::string(kKinds[static_cast<int>(key->kind)]) + " " + std::to_string(key->code);
}

// Keeps keystrokes in the order they arrive, so a test can count them and look at one by its
// position.
class Recorder final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back(key); }
    std::vector<Keystroke> keys;
};

constexpr BrowserModifiers kNone{};
// Designated initializers must follow the order in which BrowserModifiers declares its fields:
// shift before ctrl, ctrl before alt.
constexpr BrowserModifiers kShift{.shift = true};
constexpr BrowserModifiers kCtrl{.ctrl = true};
// Alt without AltGraph selects by the key's position: the "alt x" row expects 45 although its key
// text is another character. With kAltGr the typed character counts instead, as in the '@' row.
constexpr BrowserModifiers kAlt{.alt = true};
// AltGr as browsers on Windows report it: Ctrl and Alt held, and the AltGraph state.
constexpr BrowserModifiers kAltGr{.ctrl = true, .alt = true, .alt_graph = true};

struct Case {
    const char* name;
    // UTF-8 text, so one character may take several bytes: e acute arrives as two and is expected
    // as the single PC code 0x82.
    const char* key;
    // Names the physical key whatever the layout, and may be empty. It tells Numpad8 from ArrowUp
    // when both report the key "ArrowUp".
    const char* code;
    BrowserModifiers modifiers;
    // Empty when the event must give no keystroke at all, which differs from a Modifier keystroke,
    // expected for Shift or Caps Lock.
    std::optional<Keystroke> expected;
};

// Characters as the layout types them (event.key), keys without one by their PC scan codes.
const Case kCases[] = {
    {"letter", "a", "KeyA", kNone, character('a')},
    {"capital", "A", "KeyA", kShift, character('A')},
    {"the layout's letter on another key", "z", "KeyY", kNone, character('z')},
    {"digit", "1", "Digit1", kNone, character('1')},
    {"e acute", "\xC3\xA9", "Digit2", kNone, character(0x82)},
    {"sharp s", "\xC3\x9F", "Minus", kNone, character(0xE1)},
    {"pound sign", "\xC2\xA3", "Digit3", kShift, character(0x9C)},
    {"euro sign has no code", "\xE2\x82\xAC", "KeyE", kAltGr, std::nullopt},
    {"AltGr types the layout's character", "@", "KeyQ", kAltGr, character('@')},
    {"dead key", "Dead", "BracketLeft", kNone, std::nullopt},
    {"unknown key", "Unidentified", "", kNone, std::nullopt},
    {"enter", "Enter", "Enter", kNone, character(pc_key::kEnter)},
    {"keypad enter", "Enter", "NumpadEnter", kNone, character(pc_key::kEnter)},
    {"ctrl enter", "Enter", "Enter", kCtrl, character(pc_key::kCtrlEnter)},
    {"escape", "Escape", "Escape", kNone, character(pc_key::kEsc)},
    {"tab", "Tab", "Tab", kNone, character(pc_key::kTab)},
    {"shift tab", "Tab", "Tab", kShift, extended(pc_key::kShiftTab)},
    {"backspace", "Backspace", "Backspace", kNone, character(pc_key::kBackspace)},
    {"ctrl backspace", "Backspace", "Backspace", kCtrl, character(pc_key::kCtrlBackspace)},
    {"space bar", " ", "Space", kNone, character(pc_key::kSpace)},
    {"space bar of an event without a code", " ", "", kNone, character(pc_key::kSpace)},
    {"ctrl a", "a", "KeyA", kCtrl, character(1)},
    {"ctrl shift z", "Z", "KeyZ", BrowserModifiers{.shift = true, .ctrl = true}, character(26)},
    {"ctrl with the layout's letter", "z", "KeyY", kCtrl, character(26)},
    {"ctrl [", "[", "BracketLeft", kCtrl, character(pc_key::kCtrlLeftBracket)},
    {"ctrl with a key without a control code", "1", "Digit1", kCtrl, std::nullopt},
    {"up", "ArrowUp", "ArrowUp", kNone, extended(pc_key::kUp)},
    {"down", "ArrowDown", "ArrowDown", kNone, extended(pc_key::kDown)},
    {"left", "ArrowLeft", "ArrowLeft", kNone, extended(pc_key::kLeft)},
    {"right", "ArrowRight", "ArrowRight", kNone, extended(pc_key::kRight)},
    {"home", "Home", "Home", kNone, extended(pc_key::kHome)},
    {"end", "End", "End", kNone, extended(pc_key::kEnd)},
    {"page up", "PageUp", "PageUp", kNone, extended(pc_key::kPgUp)},
    {"page down", "PageDown", "PageDown", kNone, extended(pc_key::kPgDn)},
    {"insert", "Insert", "Insert", kNone, extended(pc_key::kIns)},
    {"delete", "Delete", "Delete", kNone, extended(pc_key::kDel)},
    {"F1", "F1", "F1", kNone, extended(pc_key::kF1)},
    {"F10", "F10", "F10", kNone, extended(pc_key::kF10)},
    // F12 gives scan code 134.
    {"F12, which the browser keeps but passes on", "F12", "F12", kNone, extended(134)},
    {"shift F1", "F1", "F1", kShift, extended(84)},
    {"ctrl F10", "F10", "F10", kCtrl, extended(103)},
    {"alt F1", "F1", "F1", kAlt, extended(104)},
    {"ctrl left", "ArrowLeft", "ArrowLeft", kCtrl, extended(115)},
    {"keypad 8 without num lock", "ArrowUp", "Numpad8", kNone, extended(pc_key::kUp)},
    {"keypad 8 with num lock", "8", "Numpad8", BrowserModifiers{.num_lock = true}, character('8')},
    {"alt x by where the key sits", "\xE2\x89\x88", "KeyX", kAlt, extended(45)},
    {"alt 1", "1", "Digit1", kAlt, extended(pc_key::kAlt1)},
    {"alt 0", "0", "Digit0", kAlt, extended(pc_key::kAlt1 + 9)},
    {"alt -", "-", "Minus", kAlt, extended(pc_key::kAltMinus)},
    {"alt =", "=", "Equal", kAlt, extended(pc_key::kAltEquals)},
    {"alt with a key it has no code for", ",", "Comma", kAlt, std::nullopt},
    {"shift", "Shift", "ShiftLeft", kShift, Keystroke::modifier()},
    {"ctrl", "Control", "ControlRight", kCtrl, Keystroke::modifier()},
    {"alt", "Alt", "AltLeft", kAlt, Keystroke::modifier()},
    {"AltGr", "AltGraph", "AltRight", kAltGr, Keystroke::modifier()},
    {"caps lock", "CapsLock", "CapsLock", kNone, Keystroke::modifier()},
    {"pause", "Pause", "Pause", kNone, Keystroke::modifier()},
    {"ctrl break as Windows names it", "Cancel", "Pause", kCtrl, Keystroke::break_key()},
    {"ctrl scroll lock", "ScrollLock", "ScrollLock", kCtrl, Keystroke::break_key()},
};

TEST(BrowserKeys, KeyboardEventsGiveThePcKeystrokes) {
    for (const Case& c : kCases) {
        const std::optional<Keystroke> got = map_browser_key(c.key, c.code, c.modifiers);
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // name tells which one failed.
        EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    }
}

TEST(BrowserKeyboard, HeldKeysRepeatByThePcRhythmNotTheBrowsers) {
    BrowserKeyboard keyboard;
    Recorder sink;
    keyboard.key_down("a", "KeyA", kNone, false, ms(0), sink);
    // The browser's own repeats count for nothing.
    for (double at = 30; at < 1000; at += 33) {
        keyboard.key_down("a", "KeyA", kNone, true, ms(at), sink);
    }
    // Only the press itself has come through; the thirty repeat events, from 30 to 987 ms, added
    // nothing.
    EXPECT_EQ(sink.keys.size(), 1u);
    // Still counted from the press at 0: the browser's repeats must not push the first one back
    // either.
    EXPECT_EQ(keyboard.next_repeat(), ms(500));
    // One late call delivers every repeat that has fallen due, not just the latest.
    keyboard.deliver_repeats(ms(1000), sink);
    // Half a second, then 10.9 a second: at 500, 591.7, ..., 958.7 ms.
    EXPECT_EQ(sink.keys.size(), 1u + 6u);
    // Without this release, the call at 3000 ms would add the repeats due since 1000 ms; with it
    // the count stays at seven.
    keyboard.key_up("a", "KeyA");
    keyboard.deliver_repeats(ms(3000), sink);
    EXPECT_EQ(sink.keys.size(), 7u);
}

TEST(BrowserKeyboard, LosingTheKeyboardReleasesTheHeldKey) {
    BrowserKeyboard keyboard;
    Recorder sink;
    keyboard.key_down("ArrowUp", "ArrowUp", kNone, false, ms(0), sink);
    // Stands in for a key_up that never comes, and must also clear the scheduled repeat, hence the
    // empty next_repeat below.
    keyboard.release_all();
    keyboard.deliver_repeats(ms(2000), sink);
    EXPECT_EQ(sink.keys.size(), 1u);
    EXPECT_FALSE(keyboard.next_repeat().has_value());
}

TEST(BrowserKeyboard, ModifiersStopTheRepeatAndDoNotRepeat) {
    BrowserKeyboard keyboard;
    Recorder sink;
    keyboard.key_down("a", "KeyA", kNone, false, ms(0), sink);
    // Pressed at 100 ms, before the first repeat is due at 500, so the letter is recorded just
    // once.
    keyboard.key_down("Shift", "ShiftLeft", kShift, false, ms(100), sink);
    keyboard.deliver_repeats(ms(2000), sink);
    // ASSERT stops the test here if the count is wrong, since keys[1] below would otherwise read
    // outside the vector. Two means the letter and the modifier, with no repeat of either by 2000
    // ms.
    ASSERT_EQ(sink.keys.size(), 2u);
    EXPECT_EQ(sink.keys[1].kind, Keystroke::Kind::Modifier);
}

TEST(BrowserKeyboard, ReleasingAnotherKeyLeavesTheRepeatRunning) {
    BrowserKeyboard keyboard;
    Recorder sink;
    keyboard.key_down("a", "KeyA", kNone, false, ms(0), sink);
    // Only the release of the key that is repeating may end the repeat; fast typists often let go
    // of an earlier key late.
    keyboard.key_up("b", "KeyB");
    // Exactly the moment the first repeat is due, so this also pins the limit as inclusive: the
    // press plus one repeat make two.
    keyboard.deliver_repeats(ms(500), sink);
    EXPECT_EQ(sink.keys.size(), 2u);
}

}  // namespace

}  // namespace garvok
