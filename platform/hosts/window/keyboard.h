#pragma once

#include <SDL_events.h>

#include <optional>

#include "platform/machine/host.h"
#include "platform/machine/keyboard/key_repeat.h"

namespace garvok {

// Turns SDL's keyboard events into PC keystrokes. A key's keystroke comes from its key-down
// event when it has a fixed one (map_key_down), else from the text the user's layout types with
// it, in code page 437. Held keys repeat by the program's own typematic timer; the desktop's key
// repeat is ignored.
//
// Alt may begin the window's own chord, Alt+Enter, which is no game key: a lone Alt going down
// is held back for kHostChordWait. If Enter follows (the host takes the chord, and says so with
// host_chord_taken()), the game never hears of the Alt. Otherwise it is handed over as it was:
// before the next key, when it is released, or once the wait is over while it is still down.
class Keyboard {
public:
    // How long a lone Alt waits for the Enter of Alt+Enter. A chord's second key follows its
    // Alt within a fifth of a second or so, even typed slowly; an Alt tapped alone is handed over
    // as it is released, and one held with another key as that key goes down, so only an Alt
    // held down alone waits the whole time. Half a second is the PC's own typematic delay, the
    // time after which a key held down counts as held; an Alt then ends the verdict half a
    // second after it went down instead of at once, which nobody misses.
    static constexpr Nanoseconds kHostChordWait = 500 * kNanosecondsPerMillisecond;

    // Handles SDL_KEYDOWN, SDL_KEYUP and SDL_TEXTINPUT; other events are ignored.
    void handle(const SDL_Event& event, Nanoseconds now, InputSink& sink);
    // The window lost the keyboard: every key counts as released, and an Alt held back is
    // dropped (another program took the chord it began, as the desktop's Alt+Tab does).
    void release_all();
    // The host took Alt+Enter for itself: the Alt held back for it never reaches the game.
    void host_chord_taken() { held_alt_.reset(); }
    // Delivers what has fallen due by `now`: the held key's repeats, and an Alt held back whose
    // wait is over.
    void deliver_due(Nanoseconds now, InputSink& sink);
    // When something falls due next: the held key's repeat, or the end of an Alt's wait.
    std::optional<Nanoseconds> next_due() const;
    std::optional<Nanoseconds> next_repeat() const { return repeat_.next_due(); }

private:
    // An Alt going down, held back until its wait is over.
    struct HeldAlt {
        SDL_Scancode scancode;
        Keystroke keystroke;
        Nanoseconds until;
    };

    void key_down(const SDL_KeyboardEvent& key, Nanoseconds now, InputSink& sink);
    void text_input(const char* text, InputSink& sink);
    // Hands the Alt held back, if any, to the game.
    void hand_over_alt(InputSink& sink);

    KeyRepeat repeat_;
    std::optional<HeldAlt> held_alt_;
    // The text that follows the last key-down belongs to it: dropped when that key gave its
    // keystroke already, or when the key-down was the desktop's repeat.
    bool drop_text_ = false;
};

}  // namespace garvok
