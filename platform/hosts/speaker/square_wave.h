#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/hosts/speaker/band_limited_steps.h"
#include "platform/hosts/speaker/sample_clock.h"
#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/host.h"

namespace garvok {

// The speaker: renders the tone timeline's sounds as band-limited square waves. A tone toggles
// between +kAmplitude and -kAmplitude every 24000 / f samples counted exactly from its start, so
// its pitch and length never drift. A tone that follows another without a gap carries on from
// the level the last one left, so tones meet without a click; silence, rests and tones above
// kHighestAudible (the 20000 Hz frame tone among them) are silence of the same length.
class SquareWave {
public:
    // The band-limited edges overshoot by up to 17 % of the amplitude (the ringing of a filter
    // this sharp), so the square's plateaus sit at -13.5 dBFS to keep every sample within
    // -12 dBFS.
    static constexpr float kAmplitude = 27.0f / 128.0f;
    static constexpr float kPeakLevel = 0.2512f;  // -12 dBFS
    static constexpr int kHighestAudible = 19999;
    static constexpr std::size_t kCapacity = 32;

    // Forgets every sound and starts a new sample stream at index 0.
    void restart();

    // Adds a sound after the ones held; false when kCapacity sounds are held already.
    bool add(const Sound& sound);
    // Cuts off every sound at the timeline instant `at`.
    void stop(Cycles at);

    // Renders the next samples, placing the sounds with `clock`.
    void render(std::span<float> out, const SampleClock& clock);

    // The index of the next sample render() produces.
    std::int64_t next_index() const { return steps_.next_index(); }
    std::size_t held() const { return sounds_.size(); }

    // Whether every sample from `index` on is zero, as far as anything has been drawn.
    bool at_rest_from(std::int64_t index) const {
        return level_ == 0 && steps_.level() == 0.0f && steps_.settled_from() <= index;
    }
    // Whether no sound is held and the output has come to rest at zero; from which sample on.
    bool quiet() const { return sounds_.empty() && at_rest_from(next_index()); }
    std::int64_t quiet_from() const { return steps_.settled_from(); }
    // Goes on at the sample `index`, ahead or back, as if the zeros between had been rendered;
    // the output must be at rest from the lower of the two on.
    void move_to(std::int64_t index) { steps_.move_to(index); }

    static bool audible(const Sound& sound) {
        return !sound.rest && sound.frequency > 0 && sound.frequency <= kHighestAudible;
    }

private:
    const Sound& front() const { return sounds_.front(); }
    const Sound* second() const { return sounds_.size() > 1 ? &sounds_[1] : nullptr; }
    void pop();

    // The position of the next change of the output, if any sound is held.
    bool next_change(const SampleClock& clock, SamplePosition& at) const;
    SamplePosition edge_position(const SampleClock& clock, std::int64_t edge) const;
    void apply_change(const SampleClock& clock, std::int64_t sample);
    void set_level(int level, const SamplePosition& at);
    void skip_late_edges(const SampleClock& clock, std::int64_t sample);

    BandLimitedSteps steps_;
    RingBuffer<Sound, kCapacity> sounds_;
    bool started_ = false;    // whether the front sound has begun
    std::int64_t edges_ = 0;  // edges of the front sound drawn so far
    int level_ = 0;           // -1, 0 or +1 times kAmplitude
};

}  // namespace garvok
