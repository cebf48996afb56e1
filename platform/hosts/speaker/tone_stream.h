#pragma once

#include <cstdint>
#include <span>

#include "platform/hosts/speaker/sample_clock.h"
#include "platform/hosts/speaker/sound_queue.h"
#include "platform/hosts/speaker/square_wave.h"

namespace garvok {

// The sample stream the audio device plays, on the device's side: the tones the game thread
// hands over, rendered by the synthesis where the sample clock places them. Through a long
// silence there is nothing to render until the next sound, so the device's thread may sleep until
// it comes; the stream then goes on at the sample it would have reached, and every sound after
// the silence falls on the same sample as if the device had played the silence out. Only the
// samples of the silence slept through are never rendered.
class ToneStream {
public:
    // How long the output must have rested at zero before the device's thread may sleep: longer
    // than the gaps between the game's sounds in quick play (a tone or two), so that it sleeps
    // only through silences worth it.
    static constexpr std::int64_t kQuietBeforeSleep = SampleClock::kSampleRate / 4;
    // Callbacks after a sleep in which a device filling its buffers again is given silence.
    static constexpr int kPlacingCallbacks = 8;

    // Starts a new stream at sample 0, to be placed on the timeline by its first callbacks.
    void restart();

    // A sound or a cut-off from the game thread.
    void take(const SoundEvent& event);
    // The samples of one callback, made at the host's time `now` (cycles of the timeline).
    void render(std::span<float> out, Cycles now);

    // Whether nothing is left to render until the next event comes, so that the device's thread
    // may sleep until then.
    bool may_sleep() const;
    // The device's thread slept until `now`: the stream goes on at the sample that keeps the lag
    // the device had before. Called before the waking callback takes its events and renders.
    void wake(Cycles now);

    // The index of the next sample rendered.
    std::int64_t next_index() const { return wave_.next_index(); }
    // How far the stream has gone on past samples it never rendered.
    std::int64_t slept() const { return slept_; }

private:
    void move_to(std::int64_t index);

    SampleClock clock_;
    SquareWave wave_;
    std::int64_t kept_lag_ = 0;  // the lag the stream keeps after a sleep
    int placing_callbacks_ = 0;  // the callbacks left in which it may still be placed
    bool woken_ = false;         // whether the next callback is the one that woke
    std::int64_t slept_ = 0;
};

}  // namespace garvok
