#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/keystroke.h"

namespace garvok {

// The PC keyboard's typematic repeat, kept by the program itself rather than by the desktop or
// the browser: the key pressed last repeats its keystroke after half a second, then 10.9 times a
// second, until it is released. Pressing another key moves the repeat to that key; releasing a key
// other than the repeating one changes nothing, as on the PC keyboard.
class KeyRepeat {
public:
    static constexpr Nanoseconds kDelay = 500'000'000;
    static constexpr Nanoseconds kInterval = 91'743'119;  // 1 / 10.9 s
    // A game that does not look at the keyboard for a while gets at most a buffer's worth.
    static constexpr int kMostAtOnce = 15;

    // `key` went down at `now`, giving `keystroke` (none: its keystroke may follow as text). A
    // character or a key without one repeats; Shift, Ctrl, Alt, the locks and Ctrl+Break stop
    // the repeat and do not repeat.
    void key_down(std::uint32_t key, const std::optional<Keystroke>& keystroke, Nanoseconds now);
    // `key` went down at `now`. Its keystroke may follow later (text input); none: no repeat.
    void press(std::uint32_t key, std::optional<Keystroke> keystroke, Nanoseconds now);
    // The keystroke of the key pressed last, if that key is still waiting for one.
    void set_keystroke(const Keystroke& keystroke);
    bool awaiting_keystroke() const { return held_ && !keystroke_; }
    void release(std::uint32_t key);
    void release_all() { held_ = false; }

    // How many repeats have fallen due by `now`; they count as delivered.
    int take_due(Nanoseconds now);
    const std::optional<Keystroke>& keystroke() const { return keystroke_; }
    // Takes the repeats due by `now` and delivers each as the held key's keystroke.
    void deliver_due(Nanoseconds now, InputSink& sink);

    // When the next repeat falls due; none when no key is repeating.
    std::optional<Nanoseconds> next_due() const;

private:
    Nanoseconds repeat_time(std::int64_t index) const {
        return pressed_at_ + kDelay + index * kInterval;
    }

    bool held_ = false;
    std::uint32_t key_ = 0;
    std::optional<Keystroke> keystroke_;
    Nanoseconds pressed_at_ = 0;
    std::int64_t delivered_ = 0;  // repeats counted so far
};

}  // namespace garvok
