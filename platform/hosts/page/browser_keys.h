#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine/host.h"
#include "platform/machine/keyboard/key_repeat.h"

namespace garvok {

// The modifier state of a browser KeyboardEvent (its shiftKey, ctrlKey, altKey and metaKey, and
// getModifierState's "AltGraph" and "NumLock").
struct BrowserModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool alt_graph = false;
    bool num_lock = false;
};

// What a key going down gives the PC keyboard, from a KeyboardEvent's `key` (what the player's
// layout types) and `code` (where the key sits): Enter, Esc, Tab, Backspace and the space bar
// their character codes, keys without a character (arrows, F1-F12, Home, End, PgUp, PgDn, Ins,
// Del) their PC scan codes, Alt with a letter or digit its Alt scan code, Ctrl with a letter its
// control code, a typed character its code page 437 code; Shift, Ctrl, Alt and the lock keys a
// Modifier; Ctrl+Break (Ctrl with Pause or Scroll Lock) the Break. None: the key gives nothing
// (a dead key, a character the PC cannot show).
std::optional<Keystroke> map_browser_key(std::string_view key, std::string_view code,
                                         const BrowserModifiers& modifiers);

// Turns the page's key events into PC keystrokes, with the PC keyboard's own repeat; the
// browser's repeated key-downs are ignored.
class BrowserKeyboard {
public:
    // A key went down; `repeat` is the event's own repeat flag.
    void key_down(std::string_view key, std::string_view code, const BrowserModifiers& modifiers,
                  bool repeat, Nanoseconds now, InputSink& sink);
    void key_up(std::string_view key, std::string_view code);
    // The page lost the keyboard (focus gone, page hidden): every key counts as released.
    void release_all() { repeat_.release_all(); }
    // Delivers the repeats of the held key that have fallen due by `now`.
    void deliver_repeats(Nanoseconds now, InputSink& sink);
    std::optional<Nanoseconds> next_repeat() const { return repeat_.next_due(); }

private:
    KeyRepeat repeat_;
};

}  // namespace garvok
