#pragma once

#include <array>
#include <cstddef>

#include "platform/machine/base/timing.h"
#include "platform/machine/sound/sound.h"

namespace garvok {

// The sounds queued while the page runs the game unseen to a moment of a recording: those still
// sounding at that moment are handed to the speaker once the game is shown. A fixed number is
// kept (the game queues a few at a time); the oldest make way.
class HeldSounds {
public:
    static constexpr std::size_t kKept = 64;

    // Forgets the sounds over by `now` and keeps this one.
    void queued(const Sound& sound, Cycles now);
    // All sound was cut off at `at`: later sounds go, sounding ones end there.
    void stopped(Cycles at);
    void clear() { count_ = 0; }

    std::size_t size() const { return count_; }
    const Sound& operator[](std::size_t index) const { return sounds_[index]; }

private:
    void forget_before(Cycles now);
    void remove(std::size_t index);

    std::array<Sound, kKept> sounds_{};
    std::size_t count_ = 0;
};

}  // namespace garvok
