#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/error.h"
#include "platform/sdl/host_faults.h"
#include "platform/sdl/keyboard_map.h"
#include "platform/sdl/window_error.h"
#include "platform/timing.h"

namespace garvok {

namespace {

// SDL waits for events in whole milliseconds; the last stretch before a deadline is slept
// precisely instead, so tones are queued on time to well under a millisecond.
constexpr Nanoseconds kPreciseStretch = 2 * kNanosecondsPerMillisecond;

Nanoseconds whole_microseconds(Nanoseconds ns) {
    return ns / kNanosecondsPerMicrosecond * kNanosecondsPerMicrosecond;
}

// Nanoseconds since local midnight, now.
Nanoseconds local_time_of_day() {
    using std::chrono::system_clock;
    const system_clock::time_point now = system_clock::now();
    const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(now);
    const std::time_t seconds = system_clock::to_time_t(whole_seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) counts as second 59, as the PC clock has no second 60.
    const std::int64_t since_midnight =
        (std::int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    const Nanoseconds part =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - whole_seconds).count();
    return since_midnight * kNanosecondsPerSecond + part;
}

}  // namespace

SdlHost::Video::Video() {
    // Fullscreen stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Before SDL looks for a display and a sound device: the libraries' own messages stay
    // unsaid, and the X connection's faults are met by the game.
    quiet_sound_library();
    meet_x_faults();
    quiet_display_probe(true);
    const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    quiet_display_probe(false);
    if (!up) {
        throw no_window();
    }
    if (!video_driver_shows_a_window()) {
        SDL_Quit();
        throw WindowError::no_display();
    }
    end_on_hangup();
}

SdlHost::Video::~Video() {
    stop_ending_on_hangup();
    SDL_Quit();
}

WindowError SdlHost::Video::no_window() {
    // Without a driver asked for, SDL found none that could start: there is no display.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked == nullptr || asked[0] == '\0') {
        return WindowError::no_display();
    }
    return WindowError(SDL_GetError());
}

SdlHost::SdlHost(const SdlHostOptions& options)
    : presenter_(options.scale, options.fullscreen),
      audio_(clock_, options.mute),
      schedule_(presenter_.refresh_interval()),
      pixels_(kMaxScreenPixels),
      monochrome_(options.monochrome),
      observer_(options.observer) {
    watch_x_window(SDL_GetWindowFromID(presenter_.window_id()));
    SDL_StartTextInput();
    // The program's time starts once the window and the speaker are ready, with the time of day
    // to the microsecond, so that a recording's clock line is the very time the game reads.
    time_of_day_at_start_ = whole_microseconds(local_time_of_day());
    clock_.release();
    if (observer_ != nullptr) {
        observer_->session_started(time_of_day_at_start_);
    }
}

SdlHost::~SdlHost() {
    SDL_StopTextInput();
}

void SdlHost::attach(const Display& display) {
    display_ = &display;
    schedule_.mark_dirty();
    present_if_due();
}

void SdlHost::TakenKeys::key_down(const KeyDown& key) {
    program_.key_down(key);
    taken_ = true;
    if (observer_ == nullptr) {
        return;
    }
    if (count_ == kHeldBack) {
        report();
    }
    keys_[count_++] = key;
}

bool SdlHost::TakenKeys::report() {
    for (std::size_t i = 0; i < count_; ++i) {
        observer_->key_taken(at_, keys_[i]);
    }
    count_ = 0;
    return taken_;
}

void SdlHost::poll_input(InputSink& sink) {
    if (quit_) {
        throw QuitRequest{};
    }
    if (events_due_) {
        take_events(sink);
    }
}

// Keys are taken once after each wait, at a program time a whole microsecond later than the
// time at which that wait began: a replay delivers a key at the first poll that has reached its
// time, which is then this one. Until then they stay queued; the next wait ends at once.
bool SdlHost::may_take_keys() const {
    return whole_microseconds(program_time_) >= wait_began_ + kNanosecondsPerMicrosecond;
}

void SdlHost::take_events(InputSink& sink) {
    events_due_ = false;
    const Nanoseconds stamp = whole_microseconds(program_time_);
    TakenKeys keys(sink, observer_, stamp);
    SDL_Event event;
    // While the game's time stands still the keys are dropped, so everything is taken.
    if (held() || may_take_keys()) {
        while (SDL_PollEvent(&event) != 0) {
            handle(event, keys);
        }
    } else {
        SDL_PumpEvents();
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_KEYDOWN - 1) == 1 ||
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_RENDER_TARGETS_RESET, SDL_LASTEVENT) ==
                   1) {
            handle(event, keys);  // the end, the window and the renderer
        }
    }
    if (!held() && may_take_keys()) {
        keyboard_.deliver_repeats(clock_.now(), keys);
    }
    if (quit_ || x_window_destroyed()) {
        stop_session();  // the keys of this poll are never acted on
    }
    if (keys.report()) {
        // The program goes on from the key's stamp, as a replay of it does.
        program_time_ = stamp;
    }
}

void SdlHost::stop_session() {
    if (observer_ != nullptr) {
        // A replay stops at the first wait that would pass the stop time: this one, if the stop
        // lies before its deadline.
        const Nanoseconds stamp = whole_microseconds(program_time_);
        const bool at_deadline = wait_deadline_ && stamp >= *wait_deadline_;
        observer_->session_stopped(at_deadline ? stamp - kNanosecondsPerMicrosecond : stamp);
    }
    throw QuitRequest{};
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
                if (event.key.repeat == 0) {
                    presenter_.toggle_fullscreen();
                }
                break;
            }
            keyboard_.handle(event, clock_.now(), sink);
            break;
        case SDL_KEYUP:
        case SDL_TEXTINPUT: keyboard_.handle(event, clock_.now(), sink); break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
        case SDL_CONTROLLERBUTTONDOWN: gamepads_.handle(event, sink); break;
        default: break;
    }
}

void SdlHost::handle_window(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: keyboard_.release_all(); break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            presenter_.update_refresh_interval();
            schedule_.set_interval(presenter_.refresh_interval());
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            presenter_.redraw_everything();
            schedule_.mark_dirty();
            break;
        default: break;
    }
    hold_while_minimised();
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

void SdlHost::sound_queued(const Sound& sound) {
    audio_.queue(sound);
    if (observer_ != nullptr) {
        observer_->sound_queued(program_time_, sound);
    }
}

void SdlHost::sound_stopped(Cycles at) {
    audio_.stop(at);
    if (observer_ != nullptr) {
        observer_->sound_stopped(program_time_, at);
    }
}

void SdlHost::screen_changed() {
    schedule_.mark_dirty();
    present_if_due();
}

void SdlHost::present_if_due() {
    // Nothing is drawn while the window is minimised; the change shows when it comes back.
    if (display_ != nullptr && presenter_.visible() && schedule_.due(clock_.now())) {
        present();
    }
}

void SdlHost::present() {
    render_screen(*display_, pixels_);
    presenter_.show(pixels_, screen_image_size(*display_), border_rgb(*display_));
    schedule_.presented(clock_.now());
}

void SdlHost::wait(std::optional<Nanoseconds> deadline) {
    wait_began_ = program_time_;
    wait_deadline_ = deadline;
    sleep(deadline);
    events_due_ = true;
    const Nanoseconds reached = clock_.now();
    program_time_ = time_after_wait(program_time_, deadline, reached);
}

void SdlHost::sleep(std::optional<Nanoseconds> deadline) {
    if (held()) {
        SDL_WaitEvent(nullptr);  // until the window is shown again, or closed
        return;
    }
    present_if_due();
    std::optional<Nanoseconds> until = deadline;
    const auto earliest = [&until](std::optional<Nanoseconds> at) {
        if (at && (!until || *at < *until)) {
            until = at;
        }
    };
    // Wake for a change still waiting for the next refresh, and for the held key's repeat.
    if (display_ != nullptr && presenter_.visible()) {
        earliest(schedule_.next_present());
    }
    earliest(keyboard_.next_repeat());
    if (!deadline) {
        // Waiting for a key: once nothing is left to play, the audio device is closed until
        // the next sound, so that the wait costs nothing.
        if (const std::optional<Cycles> idle = audio_.idle_from()) {
            const Cycles now_cycles = ns_to_cycles_floor(clock_.now());
            if (now_cycles >= *idle) {
                audio_.close_if_idle(now_cycles);
            } else {
                earliest(cycles_to_ns_ceil(*idle));
            }
        }
    }
    if (!until) {
        SDL_WaitEvent(nullptr);
        return;
    }
    sleep_until(*until);
}

void SdlHost::sleep_until(Nanoseconds until) {
    const Nanoseconds remaining = until - clock_.now();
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
    std::this_thread::sleep_until(clock_.time_point(until));
}

}  // namespace garvok
