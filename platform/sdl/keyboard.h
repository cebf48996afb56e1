#pragma once

#include <SDL_events.h>

#include <optional>

#include "platform/host.h"
#include "platform/keyboard/key_repeat.h"

namespace garvok {

// Turns SDL's keyboard events into PC keystrokes. A key's keystroke comes from its key-down
// event when it has a fixed one (map_key_down), else from the text the user's layout types with
// it, in code page 437. Held keys repeat by the program's own typematic timer; the desktop's key
// repeat is ignored.
class Keyboard {
public:
    // Handles SDL_KEYDOWN, SDL_KEYUP and SDL_TEXTINPUT; other events are ignored.
    void handle(const SDL_Event& event, Nanoseconds now, InputSink& sink);
    // The window lost the keyboard: every key counts as released.
    void release_all();
    // Delivers the repeats of the held key that have fallen due by `now`.
    void deliver_repeats(Nanoseconds now, InputSink& sink);
    std::optional<Nanoseconds> next_repeat() const { return repeat_.next_due(); }

private:
    void key_down(const SDL_KeyboardEvent& key, Nanoseconds now, InputSink& sink);
    void text_input(const char* text, InputSink& sink);

    KeyRepeat repeat_;
    // The text that follows the last key-down belongs to it: dropped when that key gave its
    // keystroke already, or when the key-down was the desktop's repeat.
    bool drop_text_ = false;
};

}  // namespace garvok
