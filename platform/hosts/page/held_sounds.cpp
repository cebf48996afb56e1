/*
 * Keeps the entries packed in the order they were queued, so index 0 is the oldest and the one
 * dropped when the array is full.
 */
#include "platform/hosts/page/held_sounds.h"

namespace garvok {

void HeldSounds::remove(std::size_t index) {
    for (std::size_t i = index + 1; i < count_; ++i) {
        sounds_[i - 1] = sounds_[i];
    }
    --count_;
}

void HeldSounds::forget_before(Cycles now) {
    // Goes from the end down, so that a removal shifts only entries already looked at.
    for (std::size_t i = count_; i-- > 0;) {
        if (sounds_[i].end <= now) {
            remove(i);
        }
    }
}

void HeldSounds::queued(const Sound& sound, Cycles now) {
    forget_before(now);
    if (count_ == kKept) {
        remove(0);
    }
    sounds_[count_++] = sound;
}

void HeldSounds::stopped(Cycles at) {
    for (std::size_t i = count_; i-- > 0;) {
        if (sounds_[i].start >= at) {
            remove(i);
        } else if (sounds_[i].end > at) {
            sounds_[i].end = at;
        }
    }
}

}  // namespace garvok
