#pragma once

#include <SDL_audio.h>

#include "platform/host.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sample_clock.h"
#include "platform/sdl/sound_queue.h"
#include "platform/sdl/square_wave.h"

namespace garvok {

// The speaker on SDL's audio device: 48 kHz mono, rendered by the device's callback from the
// tone timeline a fixed lag behind it. The game's pace never depends on the device; without one
// (none found, or it fails to open) the output says so in one line on stderr and stays silent.
class AudioOutput {
public:
    static constexpr int kBufferSamples = 480;  // 10 ms a callback

    explicit AudioOutput(const HostClock& clock);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool open() const { return device_ != 0; }

    void queue(const Sound& sound) { events_.push({SoundEvent::Kind::Queued, sound, 0}); }
    void stop(Cycles at) { events_.push({SoundEvent::Kind::Stopped, Sound{}, at}); }

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    void render(float* samples, int count);

    const HostClock& clock_;
    bool subsystem_ = false;
    SDL_AudioDeviceID device_ = 0;
    SoundQueue events_;
    // Used by the callback alone.
    SampleClock sample_clock_;
    SquareWave wave_;
};

}  // namespace garvok
