#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/host.h"

namespace garvok {

// What the game thread tells the audio callback: a sound was queued, or all sound was cut off.
struct SoundEvent {
    enum class Kind : unsigned char { Queued, Stopped };
    Kind kind = Kind::Queued;
    Sound sound{};  // Queued
    Cycles at = 0;  // Stopped
};

// The hand-over from the game thread to the audio callback: a small fixed ring under a lock,
// held only to copy events in or out, so the callback never allocates. The callback may also
// wait here through a long silence, until the next event or until the game thread lets it go.
class SoundQueue {
public:
    static constexpr std::size_t kCapacity = 32;

    // False when the ring is full and the event was dropped.
    bool push(const SoundEvent& event) {
        bool pushed = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            pushed = events_.push(event);
        }
        arrived_.notify_one();
        return pushed;
    }

    // For the callback: returns once an event is waiting or `longest` has passed, at once if
    // one is or if waiting is not allowed.
    void wait_for_event(std::chrono::nanoseconds longest) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, longest, [this] { return !events_.empty() || !waiting_allowed_; });
    }

    // Whether wait_for_event() may wait. While it may not, a waiting callback returns at once:
    // the game thread lets it go before SDL pauses or closes the device, which waits for the
    // callback to return.
    void allow_waiting(bool allowed) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_allowed_ = allowed;
        }
        arrived_.notify_one();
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
    std::condition_variable arrived_;
    RingBuffer<SoundEvent, kCapacity> events_;
    bool waiting_allowed_ = true;
};

}  // namespace garvok
