#pragma once

#include <array>
#include <cstddef>
#include <mutex>

#include "platform/base/ring_buffer.h"
#include "platform/host.h"

namespace garvok {

// What the game thread tells the audio callback: a sound was queued, or all sound was cut off.
struct SoundEvent {
    enum class Kind : unsigned char { Queued, Stopped };
    Kind kind = Kind::Queued;
    Sound sound{};  // Queued
    Cycles at = 0;  // Stopped
};

// The hand-over from the game thread to the audio callback: a small fixed ring under a lock,
// held only to copy events in or out, so the callback never allocates or waits long.
class SoundQueue {
public:
    static constexpr std::size_t kCapacity = 32;

    // False when the ring is full and the event was dropped.
    bool push(const SoundEvent& event) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return events_.push(event);
    }

    // Hands every waiting event, oldest first, to `take`.
    template <typename Take>
    void drain(Take&& take) {
        std::array<SoundEvent, kCapacity> taken;
        std::size_t count = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (; count < events_.size(); ++count) {
                taken[count] = events_[count];
            }
            events_.clear();
        }
        for (std::size_t i = 0; i < count; ++i) {
            take(taken[i]);
        }
    }

private:
    std::mutex mutex_;
    RingBuffer<SoundEvent, kCapacity> events_;
};

}  // namespace garvok
