/*
 * Tracks the one key pressed last and works out, from its press time and a count of repeats
 * already taken, how many repeats are due. Nothing runs on its own: the caller polls with the
 * current time.
 */
#include "platform/machine/keyboard/key_repeat.h"

namespace garvok {

void KeyRepeat::key_down(std::uint32_t key, const std::optional<Keystroke>& keystroke,
                         Nanoseconds now) {
    const bool repeats = keystroke && (keystroke->kind == Keystroke::Kind::Character ||
                                       keystroke->kind == Keystroke::Kind::Extended);
    press(key, repeats ? keystroke : std::nullopt, now);
    // press() has just marked the key as held, so a modifier or Ctrl+Break must clear that again.
    // A key without a keystroke stays held, waiting for set_keystroke().
    if (keystroke && !repeats) {
        release_all();
    }
}

void KeyRepeat::press(std::uint32_t key, std::optional<Keystroke> keystroke, Nanoseconds now) {
    held_ = true;
    key_ = key;
    keystroke_ = keystroke;
    pressed_at_ = now;
    delivered_ = 0;
}

void KeyRepeat::set_keystroke(const Keystroke& keystroke) {
    if (awaiting_keystroke()) {
        keystroke_ = keystroke;
    }
}

void KeyRepeat::release(std::uint32_t key) {
    if (held_ && key == key_) {
        held_ = false;
    }
}

int KeyRepeat::take_due(Nanoseconds now) {
    if (!held_ || !keystroke_ || now < repeat_time(delivered_)) {
        return 0;
    }
    // Every repeat time is counted from the press, so late polling never shifts later repeats.
    const std::int64_t due_by_now = (now - pressed_at_ - kDelay) / kInterval + 1;
    // At 600 ms after the press, 100 ms past the delay, due_by_now is 1 + 1 = 2.
    const std::int64_t due = due_by_now - delivered_;
    // Repeats beyond the cap are counted too, so they are dropped rather than delivered on the
    // next poll.
    delivered_ = due_by_now;
    return due < kMostAtOnce ? static_cast<int>(due) : kMostAtOnce;
}

void KeyRepeat::deliver_due(Nanoseconds now, InputSink& sink) {
    const int due = take_due(now);
    for (int i = 0; i < due; ++i) {
        sink.key_down(*keystroke_);
    }
}

std::optional<Nanoseconds> KeyRepeat::next_due() const {
    if (!held_ || !keystroke_) {
        return std::nullopt;
    }
    return repeat_time(delivered_);
}

}  // namespace garvok
