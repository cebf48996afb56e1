/*
 * Feeds hand-made SDL events at invented times to a Keyboard and compares the keystrokes it
 * delivers with lists written out beforehand, so no window, real keyboard or clock takes part. An
 * event goes into handle with its time, and what comes of it lands in a Recorder. Time passes by
 * calling deliver_due, which brings out repeats and an Alt held back, while next_repeat and
 * next_due tell when something is next owed. The last tests call the mapping functions directly,
 * with no Keyboard in between.
 */
#include "platform/hosts/window/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/hosts/window/keyboard_map.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/screen/charset.h"

namespace garvok {

namespace {

// Short names for Keystroke's factory functions, so that an expected list in the tables reads as
// the keystrokes themselves.
constexpr auto character = Keystroke::character;
constexpr auto extended = Keystroke::extended;
constexpr auto modifier = Keystroke::modifier;
constexpr auto break_key = Keystroke::break_key;

// Ctrl with a letter types its control code: A is 1, Z is 26.
Keystroke ctrl_letter(char letter) {
    // The letter must be lower-case, since its distance from 'a' is what is added: 'c' gives
    // kCtrlA + 2, which is 3. A capital lies before 'a' and would give a wrong code.
    return character(static_cast<std::uint8_t>(pc_key::kCtrlA + (letter - 'a')));
}
// F1 to F10 have consecutive scan codes.
Keystroke function_key(int number) {
    // Counted from 1, so function_key(5) is kF1 + 4. The run holds for plain keys 1 to 10; the
    // codes with Shift, Ctrl or Alt are separate runs and are written out in the table.
    return extended(static_cast<std::uint8_t>(pc_key::kF1 + number - 1));
}

// Both parts are needed, because a number means different things by kind: 45 as a character is
// '-', while as an extended code it is Alt+X.
bool same(const Keystroke& a, const Keystroke& b) {
    return a.kind == b.kind && a.code == b.code;
}

// Turns the delivered keystrokes into text for a failure message, such as "mod 0; char 97; ", with
// the codes in decimal although parts of the table give them in hexadecimal.
std::string describe(const std::vector<Keystroke>& keys) {
    // Indexed by the numeric value of the keystroke's kind, so the names must stay in the order of
    // that enumeration, and a kind added there needs its name here.
    static constexpr const char* kKinds[] = {"char", "ext", "mod", "break"};
    std::string text;
    for (const Keystroke& key : keys) {
        text +=
            std::string(kKinds[static_cast<int>(key.kind)]) + " " + std::to_string(key.code) + "; ";
    }
    return text.empty() ? "nothing" : text;
}

// Keeps what the keyboard delivers in the order of delivery, across handle and deliver_due alike,
// so that a test can compare by position and count what came after each step.
class Recorder final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back(key); }
    std::vector<Keystroke> keys;
};

// SDL's events, as the window delivers them.
SDL_Event down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE,
               bool desktop_repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    // Marks a press the desktop generated because the key is still held. The keyboard makes its
    // own repeats from the times it is given, so a marked press must add nothing.
    event.key.repeat = desktop_repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

// Made from a press and then turned into a release. It carries no modifiers, even where the press
// it ends had Shift or Alt.
SDL_Event up(SDL_Scancode scancode, SDL_Keycode sym) {
    SDL_Event event = down(scancode, sym);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    return event;
}

SDL_Event text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the field holds, and strncpy fills what a shorter text
    // leaves with zeros, so the few bytes of each sample end in a terminator.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// One row of the table: events in the order SDL sends them, a key's press before the text it
// types, and the whole list of keystrokes they must give. An empty list means that nothing at all
// may be delivered.
struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Keystroke> expected;
};

// SDL key events in, PC keystrokes out. Characters come from the text the layout types, so a
// layout's own letters and the Latin-1 letters code page 437 has come through; keys with a fixed
// code give it from the key itself, and the text SDL sends with them is not typed twice.
const std::vector<Case>& cases() {
    // Where a press and its text disagree, the row shows which one counts. For "e acute" the key
    // is the one at the 2, but the text's bytes C3 A9 are U+00E9, which code page 437 has at 0x82.
    // Keypad 8 gives the cursor key's code without Num Lock and the text's '8' with it. On the PC,
    // Ctrl with F1 to F10 runs from 94, so Ctrl+F10 is 94 + 9 = 103, and the run with Alt begins
    // right after it at 104.
    static const std::vector<Case> kCases = {
        {"letter", {down(SDL_SCANCODE_A, SDLK_a), text("a")}, {character('a')}},
        {"capital", {down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A")}, {character('A')}},
        {"digit", {down(SDL_SCANCODE_1, SDLK_1), text("1")}, {character('1')}},
        {"layout's letter on another key",
         {down(SDL_SCANCODE_Q, SDLK_a), text("a")},
         {character('a')}},
        {"e acute", {down(SDL_SCANCODE_2, 0xE9), text("\xC3\xA9")}, {character(0x82)}},
        {"A umlaut",
         {down(SDL_SCANCODE_APOSTROPHE, 0xE4, KMOD_LSHIFT), text("\xC3\x84")},
         {character(0x8E)}},
        {"sharp s", {down(SDL_SCANCODE_MINUS, 0xDF), text("\xC3\x9F")}, {character(0xE1)}},
        {"n tilde", {down(SDL_SCANCODE_SEMICOLON, 0xF1), text("\xC3\xB1")}, {character(0xA4)}},
        {"pound sign",
         {down(SDL_SCANCODE_3, SDLK_3, KMOD_LSHIFT), text("\xC2\xA3")},
         {character(0x9C)}},
        {"euro sign has no code",
         {down(SDL_SCANCODE_E, SDLK_e, KMOD_RALT), text("\xE2\x82\xAC")},
         {}},
        {"AltGr types the layout's character",
         {down(SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), text("@")},
         {character('@')}},
        {"two characters from one key (dead key)",
         {down(SDL_SCANCODE_A, SDLK_a), text("`a")},
         {character('`'), character('a')}},
        {"enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {character(pc_key::kEnter)}},
        {"keypad enter", {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {character(pc_key::kEnter)}},
        {"escape", {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {character(pc_key::kEsc)}},
        {"tab", {down(SDL_SCANCODE_TAB, SDLK_TAB)}, {character(pc_key::kTab)}},
        {"shift tab",
         {down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)},
         {extended(pc_key::kShiftTab)}},
        {"backspace",
         {down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)},
         {character(pc_key::kBackspace)}},
        {"space bar, its text not typed twice",
         {down(SDL_SCANCODE_SPACE, SDLK_SPACE), text(" ")},
         {character(' ')}},
        {"ctrl a", {down(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL)}, {ctrl_letter('a')}},
        {"ctrl c", {down(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL)}, {ctrl_letter('c')}},
        {"ctrl z", {down(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL)}, {ctrl_letter('z')}},
        {"ctrl with the layout's letter",
         {down(SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL)},
         {ctrl_letter('z')}},
        {"ctrl enter",
         {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)},
         {character(pc_key::kCtrlEnter)}},
        {"up", {down(SDL_SCANCODE_UP, SDLK_UP)}, {extended(pc_key::kUp)}},
        {"down", {down(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {extended(pc_key::kDown)}},
        {"left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {extended(pc_key::kLeft)}},
        {"right", {down(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {extended(pc_key::kRight)}},
        {"home", {down(SDL_SCANCODE_HOME, SDLK_HOME)}, {extended(pc_key::kHome)}},
        {"end", {down(SDL_SCANCODE_END, SDLK_END)}, {extended(pc_key::kEnd)}},
        {"page up", {down(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)}, {extended(pc_key::kPgUp)}},
        {"page down", {down(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {extended(pc_key::kPgDn)}},
        {"insert", {down(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {extended(pc_key::kIns)}},
        {"delete", {down(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {extended(pc_key::kDel)}},
        {"F1", {down(SDL_SCANCODE_F1, SDLK_F1)}, {extended(pc_key::kF1)}},
        {"F5", {down(SDL_SCANCODE_F5, SDLK_F5)}, {function_key(5)}},
        {"F10", {down(SDL_SCANCODE_F10, SDLK_F10)}, {extended(pc_key::kF10)}},
        // The shifted function and cursor keys' codes, written out as the PC gives them, so the
        // table's arithmetic is checked against the machine and not against itself.
        {"shift F1", {down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)}, {extended(84)}},
        {"ctrl F10", {down(SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL)}, {extended(103)}},
        {"alt F1", {down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT)}, {extended(104)}},
        {"ctrl left", {down(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL)}, {extended(115)}},
        {"alt x, its text not typed",
         {down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), text("x")},
         {extended(45)}},
        {"keypad 8 without num lock",
         {down(SDL_SCANCODE_KP_8, SDLK_KP_8)},
         {extended(pc_key::kUp)}},
        {"keypad 0 without num lock",
         {down(SDL_SCANCODE_KP_0, SDLK_KP_0)},
         {extended(pc_key::kIns)}},
        {"keypad 8 with num lock",
         {down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), text("8")},
         {character('8')}},
        {"shift", {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)}, {modifier(pc_key::kShift)}},
        {"right shift", {down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT)}, {modifier(pc_key::kShift)}},
        {"ctrl", {down(SDL_SCANCODE_LCTRL, SDLK_LCTRL)}, {modifier(pc_key::kCtrl)}},
        {"right ctrl", {down(SDL_SCANCODE_RCTRL, SDLK_RCTRL)}, {modifier(pc_key::kCtrl)}},
        // Alt comes once it is clear that it begins no Alt+Enter (HostChords below).
        {"alt, tapped",
         {down(SDL_SCANCODE_LALT, SDLK_LALT), up(SDL_SCANCODE_LALT, SDLK_LALT)},
         {modifier(pc_key::kAlt)}},
        {"AltGr, tapped",
         {down(SDL_SCANCODE_RALT, SDLK_RALT), up(SDL_SCANCODE_RALT, SDLK_RALT)},
         {modifier(pc_key::kAlt)}},
        {"mode switch", {down(SDL_SCANCODE_MODE, SDLK_MODE)}, {modifier(pc_key::kAlt)}},
        {"caps lock", {down(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK)}, {modifier(pc_key::kCapsLock)}},
        {"num lock",
         {down(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR)},
         {modifier(pc_key::kNumLock)}},
        {"scroll lock",
         {down(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK)},
         {modifier(pc_key::kScrollLock)}},
        {"pause", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {modifier(0)}},
        {"ctrl break", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}, {break_key()}},
        {"ctrl scroll lock",
         {down(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL)},
         {break_key()}},
        {"key up gives nothing", {up(SDL_SCANCODE_A, SDLK_a)}, {}},
        {"the desktop's repeat is ignored",
         {down(SDL_SCANCODE_A, SDLK_a), text("a"), down(SDL_SCANCODE_A, SDLK_a, 0, true), text("a"),
          down(SDL_SCANCODE_UP, SDLK_UP, 0, true)},
         {character('a')}},
        {"typing after a fixed key still types",
         {down(SDL_SCANCODE_SPACE, SDLK_SPACE), text(" "), down(SDL_SCANCODE_B, SDLK_b), text("b")},
         {character(' '), character('b')}},
    };
    return kCases;
}

TEST(Keyboard, TurnsSdlKeyEventsIntoPcKeystrokes) {
    for (const Case& c : cases()) {
        // A new keyboard for each row, so that a key still held or an Alt still waiting at the end
        // of one cannot reach the next.
        Keyboard keyboard;
        Recorder recorder;
        for (const SDL_Event& event : c.events) {
            // All events come at time 0 and deliver_due is not called, so no keystroke here can be
            // owed to time passing: each must come from the events themselves.
            keyboard.handle(event, 0, recorder);
        }
        // The sizes are compared first, and the loop runs only while all is equal, so neither list
        // is read past its end when too few or too many keys came.
        bool equal = recorder.keys.size() == c.expected.size();
        for (std::size_t i = 0; equal && i < c.expected.size(); ++i) {
            equal = same(recorder.keys[i], c.expected[i]);
        }
        EXPECT_TRUE(equal) << c.name << ": got " << describe(recorder.keys) << " expected "
                           << describe(c.expected);
    }
}

// One millisecond in nanoseconds, the unit of the times given to the keyboard.
constexpr Nanoseconds kMs = 1'000'000;

TEST(Keyboard, HeldCharacterKeyRepeatsItsTypedCharacter) {
    Keyboard keyboard;
    Recorder recorder;
    // The press names only the key e with Shift; the character to type, and later to repeat, is
    // known when the text É arrives.
    keyboard.handle(down(SDL_SCANCODE_E, SDLK_e, KMOD_LSHIFT), 0, recorder);
    keyboard.handle(text("\xC3\x89"), 0, recorder);  // É
    // One millisecond before the first repeat is due, the list still holds just the typed
    // character.
    keyboard.deliver_due(499 * kMs, recorder);
    ASSERT_EQ(recorder.keys.size(), 1u);
    // A single late call delivers every repeat that has come due, not just one: the typed
    // character and three repeats make four. With the first repeat at 500 ms and even steps, the
    // third falls by 700 ms and a fourth does not, so a step is more than 66 ms and at most 100
    // ms.
    keyboard.deliver_due(700 * kMs, recorder);
    ASSERT_EQ(recorder.keys.size(), 4u) << describe(recorder.keys);
    for (const Keystroke& key : recorder.keys) {
        // 0x90 is É in code page 437. A repeat taken from the key instead of its text would give a
        // plain e.
        EXPECT_TRUE(same(key, character(0x90)));
    }
    // The release ends the repeat although it carries no Shift; without it, the call at 2000 ms
    // would add many more keys.
    keyboard.handle(up(SDL_SCANCODE_E, SDLK_e), 710 * kMs, recorder);
    keyboard.deliver_due(2000 * kMs, recorder);
    EXPECT_EQ(recorder.keys.size(), 4u);
}

TEST(Keyboard, HeldArrowRepeatsItsScanCode) {
    Keyboard keyboard;
    Recorder recorder;
    keyboard.handle(down(SDL_SCANCODE_LEFT, SDLK_LEFT), 0, recorder);
    // A key with a fixed code has no text to wait for, so its repeat is set by the press alone,
    // 500 ms after it.
    EXPECT_EQ(keyboard.next_repeat(), 500 * kMs);
    // A repeat is delivered at the very time it is due, not after it. A host that sleeps until
    // next_repeat and then calls deliver_due therefore finds its key ready.
    keyboard.deliver_due(500 * kMs, recorder);
    ASSERT_EQ(recorder.keys.size(), 2u);
    EXPECT_TRUE(same(recorder.keys[1], extended(pc_key::kLeft)));
}

TEST(Keyboard, ModifiersAndBreakDoNotRepeatAndStopTheRepeat) {
    for (const SDL_Event& second : {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT),
                                    down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}) {
        Keyboard keyboard;
        Recorder recorder;
        keyboard.handle(down(SDL_SCANCODE_X, SDLK_x), 0, recorder);
        keyboard.handle(text("x"), 0, recorder);
        // Comes at 100 ms, before the first repeat of the x at 500 ms, while the x is still held:
        // no release is sent, so only the second key can have stopped the repeat.
        keyboard.handle(second, 100 * kMs, recorder);
        keyboard.deliver_due(3000 * kMs, recorder);
        // The x and the modifier or break, once each. A repeat of either, in nearly three seconds,
        // would make the count larger.
        EXPECT_EQ(recorder.keys.size(), 2u) << describe(recorder.keys);
        EXPECT_FALSE(keyboard.next_repeat().has_value());
    }
}

TEST(Keyboard, LosingTheFocusReleasesTheHeldKey) {
    Keyboard keyboard;
    Recorder recorder;
    keyboard.handle(down(SDL_SCANCODE_UP, SDLK_UP), 0, recorder);
    // Stands in for the key's release, which never comes here. Without it the arrow would go on
    // repeating, and the call at 3000 ms would deliver all the repeats due by then.
    keyboard.release_all();
    keyboard.deliver_due(3000 * kMs, recorder);
    EXPECT_EQ(recorder.keys.size(), 1u);
}

// A lone Alt may begin Alt+Enter, the window's own chord: it is held back, and reaches the game
// only once it is plain that it began none. Each case: SDL's events at their times, then time
// passing to `until`; the keys delivered, and when the keyboard wants to be woken next.
TEST(HostChords, ALoneAltIsHeldBackUntilItIsPlainThatItBeginsNoChord) {
    // The cases mix this wait with fixed times, the latest being an Enter at 150 ms that must
    // still fall within it. A wait of 150 ms or less would let the Alt through first and fail that
    // case.
    constexpr Nanoseconds kWait = Keyboard::kHostChordWait;
    struct Event {
        Nanoseconds at;
        SDL_Event event;
        bool chord_taken = false;  // the host took the event as Alt+Enter
        // Checked before the other flag, and the event is then not looked at, which is why the
        // case that uses it passes an empty one.
        bool focus_lost = false;
    };
    const SDL_Event alt = down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    const SDL_Event alt_up = up(SDL_SCANCODE_LALT, SDLK_LALT);
    const SDL_Event enter = down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    const struct {
        const char* name;
        std::vector<Event> events;
        Nanoseconds until;
        std::vector<Keystroke> expected;
    } cases[] = {
        {"held alone, within the wait", {{0, alt}}, kWait - 1, {}},
        {"held alone, the wait over", {{0, alt}}, kWait, {modifier(pc_key::kAlt)}},
        {"released within the wait",
         {{0, alt}, {120 * kMs, alt_up}},
         120 * kMs,
         {modifier(pc_key::kAlt)}},
        {"Alt+Enter, Enter within the wait",
         {{0, alt}, {150 * kMs, enter, true}, {200 * kMs, alt_up}},
         3 * kWait,
         {}},
        {"Alt+Enter on the right Alt",
         {{0, down(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT)},
          {90 * kMs, down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), true}},
         3 * kWait,
         {}},
        {"Alt+X: the Alt first, at the X",
         {{0, alt}, {80 * kMs, down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT)}, {80 * kMs, text("x")}},
         80 * kMs,
         {modifier(pc_key::kAlt), extended(45)}},
        {"Alt and then Shift: both",
         {{0, alt}, {60 * kMs, down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LALT | KMOD_LSHIFT)}},
         60 * kMs,
         {modifier(pc_key::kAlt), modifier(pc_key::kShift)}},
        {"Enter after the Alt's wait: the Alt was the game's",
         {{0, alt}, {kWait + 10 * kMs, enter, true}},
         kWait + 10 * kMs,
         {modifier(pc_key::kAlt)}},
        {"the focus taken by another program's chord (Alt+Tab)",
         {{0, alt}, {100 * kMs, SDL_Event{}, false, true}},
         3 * kWait,
         {}},
        {"the desktop's repeat of the Alt changes nothing",
         {{0, alt}, {kWait - 10 * kMs, down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true)}},
         kWait - 1,
         {}},
    };
    for (const auto& c : cases) {
        Keyboard keyboard;
        Recorder recorder;
        for (const Event& e : c.events) {
            // Time passes before each event is handled, so an Alt whose wait has ended comes out
            // first. That is what makes the case with Enter 10 ms after the wait expect the Alt:
            // it is delivered here, and the chord taken afterwards can no longer withdraw it.
            keyboard.deliver_due(e.at, recorder);
            if (e.focus_lost) {
                // Drops an Alt still waiting instead of delivering it, so that Alt+Tab to another
                // program leaves no keystroke behind, however much time then passes.
                keyboard.release_all();
            } else if (e.chord_taken) {
                // The keyboard is told of the chord but never sees the Enter, so no Enter is
                // typed. The waiting Alt is dropped too, and its release at 200 ms must not bring
                // it back as a tapped Alt.
                keyboard.host_chord_taken();
            } else {
                keyboard.handle(e.event, e.at, recorder);
            }
        }
        // In several cases this is the time of the last event again, which shows that the event
        // itself brought the Alt out. The wait's end is exact: nothing at kWait - 1, one
        // nanosecond early, and the Alt at kWait.
        keyboard.deliver_due(c.until, recorder);
        bool equal = recorder.keys.size() == c.expected.size();
        for (std::size_t i = 0; equal && i < c.expected.size(); ++i) {
            equal = same(recorder.keys[i], c.expected[i]);
        }
        EXPECT_TRUE(equal) << c.name << ": got " << describe(recorder.keys) << " expected "
                           << describe(c.expected);
    }
}

// The host sleeps until the Alt's wait is over, and no longer: the keyboard says when.
TEST(HostChords, TheKeyboardWakesTheHostWhenTheAltsWaitIsOver) {
    Keyboard keyboard;
    Recorder recorder;
    // Pressed at 40 ms and not at 0, so that a wait counted from the start of time instead of from
    // the press would be noticed.
    keyboard.handle(down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), 40 * kMs, recorder);
    EXPECT_EQ(keyboard.next_due(), 40 * kMs + Keyboard::kHostChordWait);
    keyboard.deliver_due(40 * kMs + Keyboard::kHostChordWait, recorder);
    EXPECT_EQ(recorder.keys.size(), 1u);
    // Once delivered, the Alt leaves nothing due although it is still held: like the other
    // modifiers it does not repeat, and the host has no reason to wake for it.
    EXPECT_FALSE(keyboard.next_due().has_value());
}

TEST(KeyboardMap, AltEnterTogglesFullscreen) {
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_LALT));
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_RALT));
    EXPECT_TRUE(is_fullscreen_toggle(SDL_SCANCODE_KP_ENTER, KMOD_LALT));
    // Both halves of the chord are needed: Enter alone, Enter with Ctrl, and Alt with another key
    // all stay with the game.
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_NONE));
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(is_fullscreen_toggle(SDL_SCANCODE_SPACE, KMOD_LALT));
}

// Every printable character of code page 437 is typed as its own code.
TEST(KeyboardMap, EveryPrintableCodeHasItsCharacter) {
    struct Sample {
        char32_t unicode;
        int code;
    };
    // The samples take both ends of plain ASCII and letters and signs from the upper half. Two
    // characters may share a code: the micro sign U+00B5 and the Greek mu U+03BC both give 0xE6,
    // and the Greek beta gives 0xE1, the code the sharp s has in the table above.
    for (const Sample s :
         {Sample{U' ', 32}, Sample{U'~', 126}, Sample{U'\u00C7', 0x80}, Sample{U'\u00FF', 0x98},
          Sample{U'\u00E1', 0xA0}, Sample{U'\u00BF', 0xA8}, Sample{U'\u00B5', 0xE6},
          Sample{U'\u03BC', 0xE6}, Sample{U'\u03B2', 0xE1}, Sample{U'\u00B0', 0xF8},
          Sample{U'\u00F7', 0xF6}}) {
        const std::optional<std::uint8_t> code = unicode_to_cp437(s.unicode);
        // Stops the test at a character without a code, since the next line reads the value and an
        // empty optional has none.
        ASSERT_TRUE(code.has_value()) << static_cast<unsigned>(s.unicode);
        EXPECT_EQ(*code, s.code) << static_cast<unsigned>(s.unicode);
    }
    // Control characters get no code here, even Tab, which is typed from its key and not from
    // text. The others are characters code page 437 does not have, and they must give nothing, not
    // a lookalike.
    for (const char32_t none : {U'\t', U'\u007F', U'\u20AC', U'\u0100', U'\u4E2D'}) {
        EXPECT_FALSE(unicode_to_cp437(none).has_value()) << static_cast<unsigned>(none);
    }
}

}  // namespace

}  // namespace garvok
