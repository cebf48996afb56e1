#include "platform/hosts/speaker/audio_output.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "platform/hosts/speaker/sound_library.h"
#include "platform/machine/base/shown_text.h"

namespace garvok {

AudioOutput::AudioOutput(const HostClock& clock, bool muted, NoSoundLine line)
    : clock_(clock), line_(line) {
    if (muted) {
        return;
    }
    quiet_sound_library();
    keep_sound_server_probe_from_writing();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        say_no_sound();
        return;
    }
    subsystem_ = true;
    if (!open_device()) {
        give_up_on_sound();
        return;
    }
    available_ = true;
}

// No device opens: the game stays silent from here on, and nothing of SDL's audio (its thread
// watching for devices plugged in) is kept running for it.
void AudioOutput::give_up_on_sound() {
    available_ = false;
    say_no_sound();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

AudioOutput::~AudioOutput() {
    close_device();
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Says why SDL found no device, which SDL_GetError still tells.
void AudioOutput::say_no_sound() {
    std::string said = no_sound_line(SDL_GetError());
    if (line_ == NoSoundLine::Printed) {
        std::fprintf(stderr, "%s\n", said.c_str());
    } else {
        notice_ = std::move(said);
    }
}

std::optional<Nanoseconds> AudioOutput::close_when_idle(Nanoseconds now) {
    const std::optional<Cycles> idle = idle_from();
    if (!idle) {
        return std::nullopt;
    }
    const Cycles now_cycles = ns_to_cycles_floor(now);
    if (now_cycles >= *idle) {
        close_if_idle(now_cycles);
        return std::nullopt;
    }
    return cycles_to_ns_ceil(*idle);
}

std::string no_sound_line(std::string_view reason) {
    // SDL's reason may repeat the driver's name from the environment, control bytes and all.
    return "garvok: no sound: " + shown_reason(reason);
}

std::optional<std::string> AudioOutput::take_notice() {
    return std::exchange(notice_, std::nullopt);
}

bool AudioOutput::open_device() {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(SampleClock::kSampleRate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferSamples;
    wanted.callback = &AudioOutput::fill;
    wanted.userdata = this;
    // Each opening starts a new sample stream, placed on the timeline afresh.
    stream_.restart();
    slept_.store(0);
    events_.allow_waiting(true);
    // SDL converts to whatever the device takes, so the callback always renders this format.
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        return false;
    }
    SDL_PauseAudioDevice(device_, held_ || paused_ ? 1 : 0);
    return true;
}

void AudioOutput::close_device() {
    if (device_ != 0) {
        // SDL waits for the callback to return before it lets the device go.
        events_.allow_waiting(false);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

void AudioOutput::queue(const Sound& sound) {
    if (!available_ || silenced_) {
        return;
    }
    if (device_ == 0 && !open_device()) {
        // The device went away since it last played: stay silent from now on, and say so.
        give_up_on_sound();
        return;
    }
    last_end_ = sound.end;
    // Silence needs no rendering: the output rests at zero between the audible sounds, and a
    // tone after silence rises from zero whether or not it is told of the silence. So the
    // callback hears only of audible sounds, and sleeps on through the frame tones.
    if (SquareWave::audible(sound)) {
        events_.push({SoundEvent::Kind::Queued, sound, 0});
    }
}

void AudioOutput::stop(Cycles at) {
    if (device_ == 0) {
        return;
    }
    last_end_ = at;
    events_.push({SoundEvent::Kind::Stopped, Sound{}, at});
}

std::optional<Cycles> AudioOutput::idle_from() const {
    if (device_ == 0) {
        return std::nullopt;
    }
    return last_end_ + kIdleCycles;
}

void AudioOutput::close_if_idle(Cycles now) {
    if (device_ != 0 && now >= last_end_ + kIdleCycles) {
        close_device();
        // Whatever was left in the hand-over is long over.
        events_.drain([](const SoundEvent&) {});
    }
}

void AudioOutput::set_held(bool held) {
    held_ = held;
    pause_device();
}

void AudioOutput::set_paused(bool paused) {
    paused_ = paused;
    pause_device();
}

void AudioOutput::pause_device() {
    if (device_ == 0) {
        return;
    }
    const bool still = held_ || paused_;
    // Pausing and going on wait for the callback to return, so a sleeping one is let go first.
    events_.allow_waiting(false);
    SDL_PauseAudioDevice(device_, still ? 1 : 0);
    if (!still) {
        events_.allow_waiting(true);
    }
}

void AudioOutput::set_silenced(bool silenced) {
    silenced_ = silenced;
    if (silenced) {
        close_device();
        events_.drain([](const SoundEvent&) {});
    }
}

void SDLCALL AudioOutput::fill(void* self, Uint8* stream, int length) {
    // The stream holds float samples, as asked for when the device was opened.
    static_cast<AudioOutput*>(self)->render(reinterpret_cast<float*>(stream),
                                            length / static_cast<int>(sizeof(float)));
}

void AudioOutput::render(float* samples, int count) {
    // Through a long silence the device's thread sleeps here until the next sound comes (or the
    // game thread lets it go); the device plays out what it was given and then nothing.
    const bool sleeps = stream_.may_sleep();
    if (sleeps) {
        events_.wait_for_event(kLongestSleep);
    }
    const Cycles now = ns_to_cycles_floor(clock_.now());
    if (sleeps) {
        stream_.wake(now);
    }
    events_.drain([this](const SoundEvent& event) { stream_.take(event); });
    stream_.render({samples, static_cast<std::size_t>(count)}, now);
    slept_.store(stream_.slept());
}

}  // namespace garvok
