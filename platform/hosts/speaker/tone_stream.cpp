#include "platform/hosts/speaker/tone_stream.h"

#include <algorithm>
#include <utility>

namespace garvok {

void ToneStream::restart() {
    clock_ = SampleClock();
    wave_.restart();
    kept_lag_ = 0;
    placing_callbacks_ = 0;
    woken_ = false;
    slept_ = 0;
}

void ToneStream::take(const SoundEvent& event) {
    if (event.kind == SoundEvent::Kind::Queued) {
        wave_.add(event.sound);
    } else {
        wave_.stop(event.at);
    }
}

bool ToneStream::may_sleep() const {
    // Once the stream is placed and the output has rested at zero for a while.
    return clock_.settled() && wave_.quiet() &&
           wave_.next_index() - wave_.quiet_from() >= kQuietBeforeSleep;
}

void ToneStream::move_to(std::int64_t index) {
    slept_ += index - wave_.next_index();
    wave_.move_to(index);
}

void ToneStream::wake(Cycles now) {
    kept_lag_ = clock_.steady_lag();
    const std::int64_t index = clock_.index_at_lag(now, kept_lag_);
    if (wave_.quiet() && index > wave_.next_index()) {
        move_to(index);
    }
    placing_callbacks_ = kPlacingCallbacks;
    woken_ = true;
}

void ToneStream::render(std::span<float> out, Cycles now) {
    // A device that takes a few buffers at once to fill up again after a sleep (as one just
    // opened does, see SampleClock) is given them as more of the silence: until something
    // sounds, a callback that comes closer to the timeline than the kept lag moves the stream
    // back to keep it, over zeros rendered already.
    const bool woken = std::exchange(woken_, false);  // placed by wake() already
    if (!woken && placing_callbacks_ > 0) {
        --placing_callbacks_;
        const std::int64_t index = clock_.index_at_lag(now, kept_lag_);
        if (!wave_.at_rest_from(std::min(index, wave_.next_index()))) {
            placing_callbacks_ = 0;  // something sounds: the stream stays where it is
        } else if (index < wave_.next_index()) {
            move_to(index);
        }
    }
    clock_.observe(now, wave_.next_index());
    wave_.render(out, clock_);
}

}  // namespace garvok
