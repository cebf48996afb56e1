#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/present_schedule.h"
#include "platform/sdl/window_error.h"
#include "platform/sdl/window_presenter.h"

namespace garvok {

// The real machine: a window showing the emulated screen, the audio device as its speaker, the
// keyboard, and the host's clocks. Closing the window (or another client destroying it), SIGINT,
// SIGTERM and SIGHUP ask the program to end (QuitRequest from poll_input).
class SdlHost final : public Host, public ScreenObserver {
public:
    // Opens the window and the audio device; throws WindowError when no window can be opened,
    // or when only a driver that shows nothing could start and none was asked for.
    // A missing audio device leaves the program silent, with one line on stderr.
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The display the window shows.
    void attach(const Display& display);
    // The window's icon: size x size pixels of red, green, blue and alpha.
    void set_icon(std::span<const std::uint8_t> rgba, int size) {
        set_window_icon(presenter_.window_id(), rgba, size);
    }

    Nanoseconds now() override { return clock_.now(); }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override { audio_.queue(sound); }
    void sound_stopped(Cycles at) override { audio_.stop(at); }
    Nanoseconds time_of_day() override;
    // The window is a colour display.
    bool started_monochrome() override { return false; }

    void screen_changed() override;

private:
    // SDL's video subsystem, up before everything else and down after it.
    struct Video {
        Video();
        ~Video();
        Video(const Video&) = delete;
        Video& operator=(const Video&) = delete;

        static WindowError no_window();
    };

    void handle(const SDL_Event& event, InputSink& sink);
    void handle_window(const SDL_WindowEvent& event);
    void present_if_due();
    void present();
    void sleep_until(Nanoseconds until);

    Video video_;
    HostClock clock_;
    WindowPresenter presenter_;
    AudioOutput audio_;
    Keyboard keyboard_;
    PresentSchedule schedule_;
    const Display* display_ = nullptr;
    std::vector<std::uint32_t> pixels_;  // the rendered screen, made once
    bool quit_ = false;
};

}  // namespace garvok
