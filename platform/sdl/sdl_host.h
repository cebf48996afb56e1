#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/host_clock.h"
#include "platform/present_schedule.h"
#include "platform/program_time.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/window_error.h"
#include "platform/sdl/window_presenter.h"
#include "platform/session_observer.h"
#include "platform/speaker/audio_output.h"

namespace garvok {

// How the machine in the window is set up; none of it changes what the game does.
struct SdlHostOptions {
    int scale = WindowPresenter::kDefaultScale;  // the window starts scale x 320 x 240
    bool fullscreen = false;                     // desktop fullscreen from the start
    bool mute = false;                           // no audio device at all; the same pace
    bool monochrome = false;                     // the machine starts on a monochrome display
    SessionObserver* observer = nullptr;         // told the session as the program sees it
};

// The real machine: a window showing the emulated screen, the audio device as its speaker, the
// keyboard and game controllers, and the host's clocks. Closing the window (or another client
// destroying it), SIGINT, SIGTERM and SIGHUP ask the program to end (QuitRequest from
// poll_input).
//
// The program's time, which the game reads, moves only while the program waits, as the replay
// runner's virtual clock does: a wait ends at its deadline even when the host wakes a little
// late, and the work between waits takes no time. Keys are taken only at the end of a wait,
// stamped with a whole microsecond no later than it (ProgramTime). A session is therefore a
// function of its start's time of day and its stamped keys, and a recording of them replays
// exactly. While the window is minimised the host's clock is held, so the game's time stands
// still.
class SdlHost final : public Host, public ScreenObserver {
public:
    // Opens the window and the audio device; throws WindowError when no window can be opened,
    // or when only a driver that shows nothing could start and none was asked for.
    // A missing audio device leaves the program silent, with one line on stderr.
    explicit SdlHost(const SdlHostOptions& options = {});
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // The display the window shows.
    void attach(const Display& display);
    // The window's icon: size x size pixels of red, green, blue and alpha.
    void set_icon(std::span<const std::uint8_t> rgba, int size) {
        set_window_icon(presenter_.window_id(), rgba, size);
    }

    Nanoseconds now() override { return time_.now(); }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles at) override;
    // The time of day at the start, to the microsecond, and the program's time since.
    Nanoseconds time_of_day() override { return time_.time_of_day(); }
    bool started_monochrome() override { return monochrome_; }

    // Whether the game's time stands still because the window is minimised.
    bool held() const { return clock_.held(); }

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

    // Keys that go nowhere.
    class IgnoredKeys final : public InputSink {
    public:
        void key_down(const KeyDown&) override {}
    };

    void take_events(InputSink& sink);
    void handle(const SDL_Event& event, InputSink& sink);
    void handle_window(const SDL_WindowEvent& event);
    void hold_while_minimised();
    void sleep(std::optional<Nanoseconds> deadline);
    void present_if_due();
    void present();
    void sleep_until(Nanoseconds until);

    Video video_;
    HostClock clock_{HostClock::Held{}};  // released when the game starts
    WindowPresenter presenter_;
    AudioOutput audio_;
    Keyboard keyboard_;
    Gamepads gamepads_;
    PresentSchedule schedule_;
    std::optional<Nanoseconds> unshown_since_;  // when the oldest drawing not shown was made
    const Display* display_ = nullptr;
    std::vector<std::uint32_t> pixels_;  // the rendered screen, made once
    bool quit_ = false;
    bool monochrome_ = false;
    ProgramTime time_;
    IgnoredKeys ignored_keys_;
};

}  // namespace garvok
