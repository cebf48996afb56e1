#pragma once

#include <SDL_events.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/hosts/real_time/real_host.h"
#include "platform/hosts/speaker/audio_output.h"
#include "platform/hosts/window/desktop_identity.h"
#include "platform/hosts/window/fullscreen_pointer.h"
#include "platform/hosts/window/gamepad.h"
#include "platform/hosts/window/keyboard.h"
#include "platform/hosts/window/window_error.h"
#include "platform/hosts/window/window_presenter.h"
#include "platform/machine/screen/display.h"
#include "platform/session/recording/session_observer.h"

namespace garvok {

// How the machine in the window is set up; none of it changes what the game does.
struct SdlHostOptions : RealHostOptions {
    // The window starts at the largest whole factor of 320 x 240 up to this that fits the screen.
    int largest_scale = WindowPresenter::kLargestScale;
    bool fullscreen = false;  // fullscreen from the start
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
class SdlHost final : public RealHost {
public:
    // Opens the window and the audio device; throws WindowError when no window can be opened,
    // or when only a driver that shows nothing could start and none was asked for.
    // A missing audio device leaves the program silent, with one line on stderr.
    explicit SdlHost(const SdlHostOptions& options = {});
    ~SdlHost() override;
    // The window's icon: size x size pixels of red, green, blue and alpha.
    void set_icon(std::span<const std::uint8_t> rgba, int size) {
        set_window_icon(presenter_.window_id(), rgba, size);
    }

    void poll_input(InputSink& sink) override;

    // The whole factor of 320 x 240 the window started at.
    int window_scale() const { return presenter_.scale(); }

    // Whether the game's time stands still because the window is minimised.
    bool held() const { return clock_.held(); }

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
        void key_down(const Keystroke&) override {}
    };

    void take_events(InputSink& sink);
    void handle(const SDL_Event& event, InputSink& sink);
    void handle_window(const SDL_WindowEvent& event);
    void hold_while_minimised();
    void show_again();
    void sleep(std::optional<Nanoseconds> deadline) override;
    void present_if_due() override;
    void play(const Sound& sound) override { audio_.queue(sound); }
    void stop_playing(Cycles at) override { audio_.stop(at); }
    void pace_speaker(bool silenced, bool paused) override;
    void show_watch_status(std::string_view status) override;
    void present();
    // Sleeps until the program's time reaches `until` (none: until an event), or for
    // `steady_limit` on the steady clock if that is sooner, or until an event.
    void sleep_until(std::optional<Nanoseconds> until, std::optional<Nanoseconds> steady_limit);
    // Shows or hides the mouse pointer as the window's state and the mouse's last move say.
    void update_pointer();
    // How long on the steady clock until the pointer is to be hidden, if it is.
    std::optional<Nanoseconds> pointer_wait() const;

    Video video_;
    WindowPresenter presenter_;
    AudioOutput audio_;
    Keyboard keyboard_;
    Gamepads gamepads_;
    FullscreenPointer pointer_;
    bool pointer_shown_ = true;
    std::vector<std::uint32_t> pixels_;  // the rendered screen, made once
    bool quit_ = false;
    IgnoredKeys ignored_keys_;
};

}  // namespace garvok
