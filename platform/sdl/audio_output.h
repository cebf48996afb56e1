#pragma once

#include <SDL_audio.h>

#include <optional>

#include "platform/host.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/sample_clock.h"
#include "platform/sdl/sound_queue.h"
#include "platform/sdl/square_wave.h"

namespace garvok {

// The speaker on SDL's audio device: 48 kHz mono, rendered by the device's callback from the
// tone timeline a fixed lag behind it. The game's pace never depends on the device; without one
// (none found, or it fails to open) the output says so in one line on stderr and stays silent.
// While the program waits for a key with nothing left to play, the device is closed, so that
// its thread does not wake a hundred times a second; the next sound opens it again.
class AudioOutput {
public:
    static constexpr int kBufferSamples = 480;  // 10 ms a callback
    // How long after the end of the last sound the device may be closed.
    static constexpr Cycles kIdleCycles = kTimerInputHz / 2;

    // A muted output opens no device at all and says nothing.
    explicit AudioOutput(const HostClock& clock, bool muted = false);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether the device is open now.
    bool open() const { return device_ != 0; }

    void queue(const Sound& sound);
    void stop(Cycles at);

    // From when the open device has nothing left to play and may be closed; none when closed.
    std::optional<Cycles> idle_from() const;
    // Closes the device if it has been idle since before `now`.
    void close_if_idle(Cycles now);
    // While the game's time stands still the device plays nothing; it goes on where it stopped.
    void set_held(bool held);

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    void render(float* samples, int count);
    bool open_device();
    void close_device();

    const HostClock& clock_;
    bool subsystem_ = false;
    bool available_ = false;  // whether a device could be opened at all
    SDL_AudioDeviceID device_ = 0;
    Cycles last_end_ = 0;  // where the last sound queued ends, or where sound was cut off
    SoundQueue events_;
    // Used by the callback alone.
    SampleClock sample_clock_;
    SquareWave wave_;
};

}  // namespace garvok
