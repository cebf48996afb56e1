#pragma once

#include <cstdint>
#include <optional>

#include "platform/timing.h"

namespace garvok {

// A key going down, as the keyboard reports it.
struct KeyDown {
    enum class Kind : std::uint8_t {
        Character,  // a key with a character: code is its code page 437 code
        Extended,   // a key without one (arrows, F1-F10, ...): code is its PC scan code
        Modifier,   // Shift, Ctrl, Alt or a lock key: no keystroke, but it ends sleep_or_key;
                    // code is the key's PC scan code, for a recording to name it (0: unnamed)
        Break,      // Ctrl+Break: the empty keystroke, which read_key skips
    };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;

    static constexpr KeyDown character(std::uint8_t code) { return {Kind::Character, code}; }
    static constexpr KeyDown extended(std::uint8_t scan_code) {
        return {Kind::Extended, scan_code};
    }
    static constexpr KeyDown modifier(std::uint8_t scan_code = 0) {
        return {Kind::Modifier, scan_code};
    }
    static constexpr KeyDown break_key() { return {Kind::Break, 0}; }
};

// Where a host delivers the keys that went down.
class InputSink {
public:
    virtual void key_down(const KeyDown& key) = 0;

protected:
    ~InputSink() = default;
};

// One sound on the tone timeline: it plays from start to end (cycles of the timer input clock,
// counted from the host's start). A frequency of 0 is silence; a rest is a queued pause.
struct Sound {
    Cycles start = 0;
    Cycles end = 0;
    int frequency = 0;
    bool rest = false;
};

// What a realisation (the window, the replay runner) supplies to the emulated services: time,
// waiting, input events, sound output and two facts about the machine. Presentation of the
// screen goes through the display's ScreenObserver.
class Host {
public:
    virtual ~Host() = default;

    // Monotonic time in nanoseconds; 0 when the host was created.
    virtual Nanoseconds now() = 0;

    // Delivers every key that has gone down by now. Throws QuitRequest when the program is asked
    // to end (the window closed, SIGINT or SIGTERM).
    virtual void poll_input(InputSink& sink) = 0;

    // Sleeps until the deadline, or until an input event may be pending (no deadline: until an
    // event). It may return early; callers poll and check the time again.
    virtual void wait(std::optional<Nanoseconds> deadline) = 0;

    // The tone timeline: a sound was queued; all sound was cut off at the given time.
    virtual void sound_queued(const Sound& sound) = 0;
    virtual void sound_stopped(Cycles at) = 0;

    // Nanoseconds since local midnight, at now().
    virtual Nanoseconds time_of_day() = 0;

    // Whether the machine started on a monochrome display.
    virtual bool started_monochrome() = 0;
};

}  // namespace garvok
