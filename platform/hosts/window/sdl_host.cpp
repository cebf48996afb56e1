#include "platform/hosts/window/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/hosts/real_time/deadline_sleep.h"
#include "platform/hosts/window/host_faults.h"
#include "platform/hosts/window/keyboard_map.h"
#include "platform/hosts/window/window_error.h"
#include "platform/machine/base/timing.h"
#include "platform/machine/error.h"

namespace garvok {

namespace {

// SDL waits for events in whole milliseconds; the last stretch before a deadline is slept
// precisely instead, so tones are queued on time to well under a millisecond.
constexpr Nanoseconds kPreciseStretch = 2 * kNanosecondsPerMillisecond;

}  // namespace

SdlHost::Video::Video() {
    // Fullscreen stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Before SDL looks for a display: libwayland's own messages stay unsaid, and the X
    // connection's faults are met by the game. (The speaker quiets libasound itself.)
    meet_x_faults();
    quiet_display_probe(true);
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    quiet_display_probe(false);
    if (!up) {
        throw no_window();
    }
    if (!video_driver_shows_a_window()) {
        SDL_Quit();
        throw no_window();
    }
    end_on_hangup();
}

SdlHost::Video::~Video() {
    stop_ending_on_hangup();
    SDL_Quit();
}

// SDL found no driver that could show a window. Where the process may open no more files, every
// driver failed for want of them, and that is said; otherwise, without a driver asked for, there
// is no display.
WindowError SdlHost::Video::no_window() {
    if (const std::optional<std::string> short_of = out_of_file_descriptors()) {
        return WindowError(*short_of);
    }
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked == nullptr || asked[0] == '\0') {
        return WindowError::no_display();
    }
    return WindowError(SDL_GetError());
}

SdlHost::SdlHost(const SdlHostOptions& options)
    : RealHost(options.observer, 0, options.watched),
      presenter_(options.largest_scale, options.fullscreen),
      audio_(clock_, options.mute),
      pixels_(kMaxScreenPixels) {
    schedule_.set_interval(presenter_.refresh_interval());
    watch_x_window(SDL_GetWindowFromID(presenter_.window_id()));
    SDL_StartTextInput();
    update_pointer();
    // The program's time starts once the window and the speaker are ready.
    const Nanoseconds time_of_day = local_time_of_day();
    clock_.release();
    start_program_time(time_of_day, options.monochrome);
}

SdlHost::~SdlHost() {
    SDL_StopTextInput();
}

void SdlHost::poll_input(InputSink& sink) {
    if (quit_) {
        throw QuitRequest{};
    }
    if (time_.keys_due()) {
        take_events(sink);
    }
}

// Keys are taken once after each wait, when the program's time allows (ProgramTime); until
// then they stay queued, and the next wait ends at once. While a recording drives the game the
// player's keys are its controls, taken at every poll (paused, the program's time does not move).
void SdlHost::take_events(InputSink& sink) {
    ProgramTime::TakenKeystrokes keys = time_.take_keystrokes(sink);
    InputSink& player = take_watched_keys(keys, time_.may_take_keystrokes());
    const bool takes_player_keys = time_.may_take_keystrokes() || watching();
    SDL_Event event;
    // While the game's time stands still the keys are dropped, so everything is taken.
    if (held() || takes_player_keys) {
        while (SDL_PollEvent(&event) != 0) {
            handle(event, player);
        }
    } else {
        SDL_PumpEvents();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) == 1 ||
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET, SDL_LASTEVENT) ==
                   1) {
            handle(event, keys);  // the end, the window and the renderer
        }
    }
    if (!held() && takes_player_keys) {
        keyboard_.deliver_due(clock_.now(), player);
    }
    const bool stop_watching = settle_watching();
    if (quit_ || x_window_destroyed() || stop_watching) {
        time_.stop();  // the keys of this poll are never acted on
    }
    keys.poll_ended();
}

void SdlHost::handle(const SDL_Event& event, InputSink& program_sink) {
    // While the game's time stands still, keys and buttons go nowhere.
    InputSink& sink = held() ? static_cast<InputSink&>(ignored_keys_) : program_sink;
    switch (event.type) {
        case SDL_QUIT:  // the last window closed, or SIGINT or SIGTERM
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == presenter_.window_id()) {
                handle_window(event.window);
            }
            break;
        case SDL_SYSWMEVENT:  // another client destroying the window is the window closed
            quit_ = quit_ || x_window_destroyed(event);
            break;
        case SDL_RENDER_DEVICE_RESET:
        case SDL_RENDER_TARGETS_RESET:
            presenter_.redraw_everything();
            schedule_.mark_dirty();
            break;
        case SDL_KEYDOWN:
            if (is_fullscreen_toggle(event.key.keysym.scancode, event.key.keysym.mod)) {
                // The host's chord: its Alt, held back, never reaches the game.
                keyboard_.host_chord_taken();
                if (event.key.repeat == 0) {
                    presenter_.toggle_fullscreen();
                    update_pointer();
                }
                break;
            }
            keyboard_.handle(event, clock_.now(), sink);
            break;
        case SDL_KEYUP:
        case SDL_TEXTINPUT: keyboard_.handle(event, clock_.now(), sink); break;
        case SDL_MOUSEMOTION:
            pointer_.moved(clock_.unpaced_now());
            update_pointer();
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN: gamepads_.handle(event, sink); break;
        default: break;
    }
}

void SdlHost::handle_window(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            keyboard_.release_all();
            show_again();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: show_again(); break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            presenter_.update_refresh_interval();
            schedule_.set_interval(presenter_.refresh_interval());
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: show_again(); break;
        default: break;
    }
    hold_while_minimised();
    update_pointer();  // the window manager may have made it fullscreen, or ended that
}

// The window shows its current picture again, whole, even while the game stands still: its
// contents may be lost, and where the window draws its own frame (Wayland's decorations, which
// change with the focus) that frame is shown only with the window's next picture.
void SdlHost::show_again() {
    presenter_.redraw_everything();
    schedule_.mark_dirty();
}

void SdlHost::update_pointer() {
    pointer_.set_fullscreen(presenter_.fullscreen());
    const bool shown = pointer_.shown(clock_.unpaced_now());
    if (shown != pointer_shown_) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
        pointer_shown_ = shown;
    }
}

std::optional<Nanoseconds> SdlHost::pointer_wait() const {
    const Nanoseconds now = clock_.unpaced_now();
    const std::optional<Nanoseconds> change = pointer_.next_change(now);
    if (!change) {
        return std::nullopt;
    }
    return std::max<Nanoseconds>(*change - now, 0);
}

// While the window is minimised the game's time stands still: no frame, no sound, the clock
// held. Shown again, the game goes on where it stopped.
void SdlHost::hold_while_minimised() {
    const bool hidden = !presenter_.visible();
    if (hidden == clock_.held()) {
        return;
    }
    if (hidden) {
        clock_.hold();
        keyboard_.release_all();
    } else {
        clock_.release();
        schedule_.mark_dirty();
    }
    audio_.set_held(hidden);
}

void SdlHost::present_if_due() {
    // Nothing is drawn while the window is minimised; the change shows when it comes back.
    if (display_ != nullptr && presenter_.visible() && schedule_.due(clock_.now())) {
        present();
    }
}

void SdlHost::present() {
    render_screen(*display_, pixels_);
    presenter_.show(pixels_, screen_image_size(*display_), border_rgb(*display_),
                    display_->take_drawn());
    schedule_.presented(clock_.now());
}

void SdlHost::sleep(std::optional<Nanoseconds> deadline) {
    if (held()) {
        SDL_WaitEvent(nullptr);  // until the window is shown again, or closed
        return;
    }
    present_if_due();
    update_pointer();
    // Wake for a change still waiting for the next refresh, for the held key's repeat and for
    // the end of a lone Alt's wait.
    std::optional<Nanoseconds> until = deadline;
    if (display_ != nullptr && presenter_.visible()) {
        until = earlier_of(until, schedule_.next_present());
    }
    until = earlier_of(until, keyboard_.next_due());
    if (!deadline) {
        // Waiting for a key: once nothing is left to play, the audio device is closed until
        // the next sound, so that the wait costs nothing.
        until = earlier_of(until, audio_.close_when_idle(clock_.now()));
    }
    // And for the pointer to go, on the steady clock whatever the program's pace.
    sleep_until(until, pointer_wait());
}

void SdlHost::sleep_until(std::optional<Nanoseconds> until,
                          std::optional<Nanoseconds> steady_limit) {
    // None while paused: the program's time reaches nothing until the player's next key.
    const std::optional<Nanoseconds> left =
        earlier_of(until ? clock_.steady_until(*until) : std::nullopt, steady_limit);
    if (!left) {
        SDL_WaitEvent(nullptr);
        return;
    }
    const Nanoseconds remaining = *left;
    if (remaining <= 0) {
        return;
    }
    if (remaining > kPreciseStretch) {
        // Wakes for an event, or a little before the deadline.
        const Nanoseconds whole_ms =
            (remaining - kNanosecondsPerMillisecond) / kNanosecondsPerMillisecond;
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<Nanoseconds>(whole_ms, INT_MAX)));
        return;
    }
    // To the program's deadline where that is what ends the wait, else the pointer's.
    sleep_until_deadline(until && remaining != steady_limit
                             ? clock_.time_point(*until)
                             : HostClock::Clock::now() +
                                   std::chrono::duration_cast<HostClock::Clock::duration>(
                                       std::chrono::nanoseconds(remaining)));
}

void SdlHost::pace_speaker(bool silenced, bool paused) {
    audio_.set_silenced(silenced);
    audio_.set_paused(paused);
}

// The window's title says that a recording plays, its time and its speed; then "Garvok" again.
void SdlHost::show_watch_status(std::string_view status) {
    std::array<char, 96> title{};
    const std::string_view shown = status.empty() ? std::string_view("Garvok") : status;
    const std::size_t length = std::min(shown.size(), title.size() - 1);
    std::copy_n(shown.begin(), length, title.begin());
    SDL_SetWindowTitle(SDL_GetWindowFromID(presenter_.window_id()), title.data());
}

}  // namespace garvok
