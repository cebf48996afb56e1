#pragma once

#include <SDL_audio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hosts/real_time/host_clock.h"
#include "platform/hosts/speaker/sample_clock.h"
#include "platform/hosts/speaker/sound_queue.h"
#include "platform/hosts/speaker/tone_stream.h"
#include "platform/machine/host.h"

namespace garvok {

// What the output does with its one line saying that there is no sound.
enum class NoSoundLine {
    Printed,   // on stderr at once (the window, whose picture stderr cannot smear)
    HeldBack,  // kept for the host to print when it can (a terminal, once it is restored)
};

// The one line that says there is no sound, and why ("garvok: no sound: REASON"), the reason
// escaped and cut.
std::string no_sound_line(std::string_view reason);

// The speaker on SDL's audio device: 48 kHz mono, rendered by the device's callback from the
// tone timeline a fixed lag behind it. The game's pace never depends on the device; without one
// (none found, or it fails to open) the output says so in one line, "garvok: no sound: REASON",
// and stays silent. While the program waits for a key with nothing left to play, the device is
// closed, so that its thread does not wake a hundred times a second; the next sound opens it
// again. Through a long silence in play the device's thread sleeps in the callback until the
// next audible sound comes (waking half a second at most after it fell asleep, to sleep again),
// and the stream then goes on at the sample it would have reached: every sound after the
// silence falls on the same sample as if the device had played the silence out.
//
// It brings up SDL's audio subsystem alone (SDL_INIT_AUDIO) and takes it down again, so a host
// without SDL's video uses it as it is. SDL's audio brings its event subsystem with it, which
// sets handlers for SIGINT and SIGTERM where none was set: a host that meets those signals
// itself sets its handlers first.
class AudioOutput {
public:
    static constexpr int kBufferSamples = 480;  // 10 ms a callback
    // The longest the device's thread sleeps at a time through a silence. The output lets it go
    // before it pauses or closes the device, which wait for the callback to return; SDL's audio
    // quit by other code (the program ending as the display is lost) waits this long at most.
    static constexpr std::chrono::milliseconds kLongestSleep{500};
    // How long after the end of the last sound the device may be closed.
    static constexpr Cycles kIdleCycles = kTimerInputHz / 2;

    // A muted output opens no device at all and says nothing.
    explicit AudioOutput(const HostClock& clock, bool muted = false,
                         NoSoundLine line = NoSoundLine::Printed);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether the device is open now.
    bool open() const { return device_ != 0; }
    // The line held back saying that there is no sound, without its newline; handed over once,
    // none after that, and none when the device opened or the line was printed already.
    std::optional<std::string> take_notice();

    void queue(const Sound& sound);
    void stop(Cycles at);

    // From when the open device has nothing left to play and may be closed; none when closed.
    std::optional<Cycles> idle_from() const;
    // Closes the device if it has been idle since before `now`.
    void close_if_idle(Cycles now);
    // For a host waiting for a key: closes the device once nothing is left to play, or says when
    // to wake to close it (none: nothing to wake for).
    std::optional<Nanoseconds> close_when_idle(Nanoseconds now);
    // While the game's time stands still the device plays nothing; it goes on where it stopped.
    // Held by the host (the window minimised) or paused (a recording watched), it plays once
    // neither holds it.
    void set_held(bool held);
    void set_paused(bool paused);
    // While a recording is watched faster than it was played, the speaker is silent: the device
    // is closed and the sounds dropped. Back at its own pace, the next sound opens the device
    // again, placed on the timeline afresh, so that it plays in step.
    void set_silenced(bool silenced);

    // How many samples of silence the device's thread has slept through since the device was
    // opened: how far the stream has gone on past samples never handed to the device.
    std::int64_t slept_samples() const { return slept_.load(); }

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    void render(float* samples, int count);
    bool open_device();
    void close_device();
    void say_no_sound();
    void give_up_on_sound();
    void pause_device();

    const HostClock& clock_;
    NoSoundLine line_;
    bool subsystem_ = false;
    bool available_ = false;  // whether a device could be opened at all
    SDL_AudioDeviceID device_ = 0;
    bool held_ = false;
    bool paused_ = false;
    bool silenced_ = false;
    Cycles last_end_ = 0;  // where the last sound queued ends, or where sound was cut off
    SoundQueue events_;
    std::optional<std::string> notice_;  // the line held back
    ToneStream stream_;                  // used by the callback alone
    std::atomic<std::int64_t> slept_{0};
};

}  // namespace garvok
