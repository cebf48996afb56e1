#include "platform/hosts/page/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/hosts/page/browser_events.h"
#include "platform/hosts/page/changed_area.h"
#include "platform/hosts/page/page_recording.h"
#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/screen/screen_image.h"

// The browser side, in js/ (garvokBrowser, joined in js/browser.js). Times cross as
// milliseconds (the page's clock, a recording's time) or seconds of the page's clock for the
// speaker, as doubles, which hold every value here exactly enough.

EM_JS(double, js_now_ms, (), { return garvokBrowser.now(); });
EM_JS(double, js_time_of_day_ms, (), { return garvokBrowser.timeOfDay(); });
EM_ASYNC_JS(void, js_wait, (double until_ms),
            { await new Promise(function(resolve) { garvokBrowser.sleep(until_ms, resolve); }); });
EM_JS(int, js_take_input, (char* key, int key_size, char* code, int code_size, int* flags),
      { return garvokBrowser.takeInput(key, key_size, code, code_size, flags); });
EM_JS(void, js_present,
      (const std::uint8_t* rgba, int width, int height, int border, int x, int y, int changed_width,
       int changed_height),
      {
          garvokBrowser.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                border, x, y, changed_width, changed_height);
      });
EM_JS(void, js_sound_queued, (double start, double end, int frequency, int rest),
      { garvokBrowser.soundQueued(start, end, frequency, rest != 0); });
EM_JS(void, js_sound_stopped, (double at), { garvokBrowser.soundStopped(at); });
EM_JS(void, js_program_ended, (int status, int recording_over),
      { garvokBrowser.programEnded(status, recording_over != 0); });
EM_JS(int, js_watch_length, (), { return garvokBrowser.watchLength(); });
EM_JS(void, js_watch_copy, (char* to, int size),
      { garvokBrowser.watchCopy(HEAPU8.subarray(to, to + size)); });
EM_JS(void, js_watch_refused, (const char* message, int length),
      { garvokBrowser.watchRefused(UTF8ToString(message, length)); });
EM_JS(double, js_seek_target_ms, (), { return garvokBrowser.seekTarget(); });
EM_JS(void, js_session_began, (int watching, double length_ms),
      { garvokBrowser.sessionBegan(watching != 0, length_ms); });
EM_JS(void, js_watch_shown,
      (const char* text, int length, double now_ms, double length_ms, int driving, int paused), {
          garvokBrowser.watchShown(UTF8ToString(text, length), now_ms, length_ms, driving != 0,
                                   paused != 0);
      });
EM_JS(void, js_pause, (int paused, double at_ms), { garvokBrowser.pause(paused != 0, at_ms); });

namespace garvok {

namespace {

// The pace of a session that watches nothing.
constexpr WatchPace kOwnPace{};

double to_ms(Nanoseconds ns) {
    return static_cast<double>(ns) / static_cast<double>(kNanosecondsPerMillisecond);
}

Nanoseconds from_ms(double ms) {
    return std::llround(ms * static_cast<double>(kNanosecondsPerMillisecond));
}

BrowserModifiers modifiers_of(int flags) {
    return {(flags & kShift) != 0, (flags & kCtrl) != 0,     (flags & kAlt) != 0,
            (flags & kMeta) != 0,  (flags & kAltGraph) != 0, (flags & kNumLock) != 0};
}

}  // namespace

WebHost::WebHost()
    : rgb_(kMaxScreenPixels), shown_rgb_(kMaxScreenPixels), rgba_(kMaxScreenPixels * 4) {}

Nanoseconds WebHost::page_clock() {
    return from_ms(js_now_ms());
}

void WebHost::attach(Display& display) {
    display_ = &display;
    changed_ = true;
    // The last session's recording is written out before the page forgets it.
    recorder_.reset();
    recording_.reset();
    if (std::FILE* stream = begin_page_recording()) {
        recording_.emplace(stream, "the page's recording");
    }
    recorder_.emplace(recording_ ? &*recording_ : nullptr, nullptr);
    time_ = ProgramTime(&*recorder_);
    held_sounds_.clear();
    const Nanoseconds page_now = page_clock();
    js_sound_stopped(to_ms(page_now) / 1000.0);  // the last session's sounds are over
    watching_.reset();
    if (watch_script_) {
        watched_.emplace(*watch_script_);
        watching_.emplace(*watched_, kept_pace_);
    } else {
        watched_.reset();
        seek_target_.reset();
        kept_pace_ = WatchPace{};
        js_pause(0, 0.0);
    }
    const MachineStart start = machine_start(watched_ ? &*watched_ : nullptr,
                                             watched_ ? 0 : from_ms(js_time_of_day_ms()), false);
    monochrome_ = start.monochrome;
    time_.start(start.time_of_day, monochrome_);
    pace_.change(0, page_now, watch_pace().factor());
    js_session_began(watched_ ? 1 : 0, watched_ ? to_ms(watched_->length()) : 0.0);
    if (!fast_forwarding()) {
        present_if_changed();
        show_watch_status();
    }
}

// Keys are taken once after each wait, when the program's time allows (ProgramTime); until
// then they stay queued, and the next wait ends at once. A recording's keys are handed over at
// the first poll that has reached their time, as the replay runner does, and recorded again.
void WebHost::poll_input(InputSink& sink) {
    if (!time_.keys_due()) {
        return;
    }
    ProgramTime::TakenKeystrokes keys = time_.take_keystrokes(sink);
    if (driving()) {
        keys.stamp_exactly();
        watching_->recording().deliver_keys(time_.now(), keys);
    }
    if (!fast_forwarding()) {
        take_page_input(keys);
    }
    settle_watching();
    keys.poll_ended();
}

void WebHost::take_page_input(InputSink& program) {
    // Key names are short ("ArrowDown", "NumpadEnter", one character); longer ones are none of
    // the PC's keys and are cut, which leaves them unknown.
    std::array<char, 32> key{};
    std::array<char, 32> code{};
    int flags = 0;
    for (;;) {
        // The player's keys reach the game only once the program's time allows; the controls
        // of watching at any time, a paused recording's time standing still.
        if (!driving() && !time_.may_take_keystrokes()) {
            break;
        }
        const int kind = js_take_input(key.data(), static_cast<int>(key.size()), code.data(),
                                       static_cast<int>(code.size()), &flags);
        if (kind == kNoInput) {
            break;
        }
        // While a recording drives the game, the player's keys are the controls of watching.
        InputSink& sink = driving() ? static_cast<InputSink&>(watch_keys_) : program;
        switch (kind) {
            case kKeyDown:
                keyboard_.key_down(key.data(), code.data(), modifiers_of(flags),
                                   (flags & kRepeat) != 0, page_clock(), sink);
                break;
            case kKeyUp: keyboard_.key_up(key.data(), code.data()); break;
            case kReleaseAll: keyboard_.release_all(); break;
            case kTap: sink.key_down(Keystroke::character(pc_key::kSpace)); break;
            case kEscButton: sink.key_down(Keystroke::character(pc_key::kEsc)); break;
            case kWatch: load_recording(); break;
            case kSeek: seek(from_ms(js_seek_target_ms())); break;
            default: break;
        }
    }
    if (driving() || time_.may_take_keystrokes()) {
        keyboard_.deliver_repeats(page_clock(),
                                  driving() ? static_cast<InputSink&>(watch_keys_) : program);
    }
}

// A recording the page was given: watched from its start, or refused with the reader's message
// while the session goes on.
void WebHost::load_recording() {
    std::string text(static_cast<std::size_t>(std::max(js_watch_length(), 0)), '\0');
    js_watch_copy(text.data(), static_cast<int>(text.size()));
    try {
        watch_script_ = parse_replay_script(text, "the recording");
    } catch (const ReplayScriptError& error) {
        js_watch_refused(error.message.data(), static_cast<int>(error.message.size()));
        return;
    }
    seek_target_.reset();
    kept_pace_ = WatchPace{};
    js_pause(0, 0.0);
    throw RestartRequest{};
}

// The game runs again from the start, unseen, to the moment asked for (forwards or backwards
// alike), at the pace the player had.
void WebHost::seek(Nanoseconds target) {
    if (!driving()) {
        return;
    }
    const Nanoseconds moment = std::clamp<Nanoseconds>(target, 0, watched_->length());
    if (moment > 0) {
        seek_target_ = moment;
    } else {
        seek_target_.reset();
    }
    kept_pace_ = watching_->pace();
    throw RestartRequest{};
}

const WatchPace& WebHost::watch_pace() const {
    return watching_ ? watching_->pace() : kOwnPace;
}

// The player's key while the recording drives is acted on before the next is taken: a stop
// starts the player's own game afresh at once, and the keys after it are that game's.
void WebHost::watch_control(WatchRequest request) {
    const WatchPace before = watching_->pace();
    watching_->request(request);
    if (watching_->take_pace_change()) {
        apply_pace(before);
    }
    settle_watching();
    show_watch_status();
}

// What watching asks of the page since it last looked: a stop, or the game handed to the player
// (taken over, or a recording cut short played to its last key), which goes on at its own pace.
void WebHost::settle_watching() {
    if (!watching_) {
        return;
    }
    if (watching_->take_stop_request()) {
        // The player's own game, afresh.
        watch_script_.reset();
        throw RestartRequest{};
    }
    if (watching_->take_hand_over()) {
        js_pause(0, 0.0);
        pace_.change(time_.now(), page_clock(), 1);
    }
}

void WebHost::apply_pace(const WatchPace& before) {
    if (watch_pace().paused() != before.paused()) {
        toggle_pause();
    } else {
        change_speed();
    }
}

// A pause stands where the program's time is, though the page's clock has moved on since the
// wait that brought the key ended (a busy page hands it over late): the clock is held at the
// reading of the program's time, and the pace starts afresh from there, so that the paused
// program's next wait finds its time where it stood. Going on, both move on from there.
void WebHost::toggle_pause() {
    if (!watch_pace().paused()) {
        js_pause(0, 0.0);
        return;
    }
    js_pause(1, to_ms(pace_.page_at(time_.now())));
    pace_.change(time_.now(), page_clock(), watch_pace().factor());
}

void WebHost::change_speed() {
    const Nanoseconds page_now = page_clock();
    if (watch_pace().silent()) {
        js_sound_stopped(to_ms(page_now) / 1000.0);
    }
    pace_.change(time_.now(), page_now, watch_pace().factor());
}

// A wait that would pass the recording's stop line lasts until the stop, at the recording's
// pace (the player may still pause or take over meanwhile), and the session ends there.
void WebHost::wait(std::optional<Nanoseconds> deadline) {
    bool stops = false;
    const std::optional<Nanoseconds> until =
        watching_ ? watching_->wait_target(deadline, stops) : deadline;
    time_.begin_wait(until);
    if (fast_forwarding()) {
        fast_forward(until);
    } else {
        wait_at_pace(until);
    }
    if (stops && time_.now() >= *until) {
        end_at_stop();
    }
}

void WebHost::wait_at_pace(std::optional<Nanoseconds> until) {
    present_if_changed();
    show_watch_status();
    std::optional<Nanoseconds> page_until;
    if (until) {
        page_until = pace_.page_at(*until);
    }
    // While a recording plays, the page wakes when its status line's second moves on (the game
    // may be waiting for a key for long).
    if (driving() && !watch_pace().paused()) {
        page_until = pace_.page_at(watching_->wake_at(until, time_.now()));
    }
    if (const std::optional<Nanoseconds> repeat = keyboard_.next_repeat()) {
        page_until = page_until ? std::min(*page_until, *repeat) : *repeat;
    }
    js_wait(page_until ? to_ms(*page_until) : -1.0);
    time_.end_wait(pace_.program_at(page_clock()));
}

// Unseen, a wait jumps to its deadline or the recording's next key, as the replay runner's
// does, until the moment asked for, which is then shown.
void WebHost::fast_forward(std::optional<Nanoseconds> until) {
    const Nanoseconds target = *seek_target_;
    time_.end_wait(until ? std::min(*until, target) : target);
    if (time_.now() >= target) {
        show_from_here();
    }
}

void WebHost::show_from_here() {
    seek_target_.reset();
    pace_.change(time_.now(), page_clock(), watch_pace().factor());
    if (!watch_pace().silent()) {
        const Cycles now = ns_to_cycles_floor(time_.now());
        for (std::size_t i = 0; i < held_sounds_.size(); ++i) {
            if (held_sounds_[i].end > now) {
                play(held_sounds_[i]);
            }
        }
    }
    held_sounds_.clear();
    changed_ = true;
    present_if_changed();
    show_watch_status();
}

// The recording's stop line is reached: the session ends there, as a replay of it does.
void WebHost::end_at_stop() {
    if (fast_forwarding()) {
        show_from_here();
    }
    show_watch_status();
    recorder_->session_stopped(time_.now());
    throw WatchEnded{};
}

void WebHost::show_watch_status() {
    if (!watching_) {
        return;
    }
    const std::string_view text = watching_->status(time_.now());
    js_watch_shown(text.data(), static_cast<int>(text.size()), to_ms(time_.now()),
                   to_ms(watched_->length()), driving() ? 1 : 0, watch_pace().paused() ? 1 : 0);
}

double WebHost::page_seconds(Cycles at) const {
    return to_ms(pace_.page_at(cycles_to_ns_ceil(at))) / 1000.0;
}

void WebHost::play(const Sound& sound) {
    js_sound_queued(page_seconds(sound.start), page_seconds(sound.end), sound.frequency,
                    sound.rest ? 1 : 0);
}

void WebHost::sound_queued(const Sound& sound) {
    time_.sound_queued(sound);
    if (fast_forwarding()) {
        held_sounds_.queued(sound, ns_to_cycles_floor(time_.now()));
    } else if (pace_.factor() == 1) {
        play(sound);
    }
}

void WebHost::sound_stopped(Cycles at) {
    time_.sound_stopped(at);
    if (fast_forwarding()) {
        held_sounds_.stopped(at);
    } else {
        js_sound_stopped(page_seconds(at));
    }
}

// The screen goes to the page when the program waits, unless it is the one the page shows, with
// the part of it that changed: the canvas changes at most once a wait however often the game
// draws, and not at all while the picture stays the same.
void WebHost::present_if_changed() {
    if (display_ == nullptr || !changed_) {
        return;
    }
    changed_ = false;
    const ScreenArea drawn = display_->take_drawn();
    render_screen(*display_, rgb_);
    const ScreenSize size = screen_image_size(*display_);
    const std::uint32_t border = border_rgb(*display_);
    ChangedArea changed{0, 0, size.width, size.height};
    if (size.width == shown_width_ && size.height == shown_height_ && border == shown_border_) {
        changed = changed_area(shown_rgb_, rgb_, size.width, size.height, drawn);
        if (changed.empty()) {
            return;
        }
    }
    rgb_.swap(shown_rgb_);
    shown_width_ = size.width;
    shown_height_ = size.height;
    shown_border_ = border;
    // R, G, B, A in memory: one little-endian word a pixel (WebAssembly is little-endian).
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        for (int x = changed.x; x < changed.x + changed.width; ++x) {
            const auto i = static_cast<std::size_t>(y * size.width + x);
            const std::uint32_t pixel = shown_rgb_[i];
            const std::uint32_t rgba =
                0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
            std::memcpy(&rgba_[4 * i], &rgba, sizeof rgba);
        }
    }
    js_present(rgba_.data(), size.width, size.height, static_cast<int>(border), changed.x,
               changed.y, changed.width, changed.height);
}

void WebHost::program_ended(int status) {
    recorder_->program_ended(time_.now(), status);
    present_if_changed();
    js_program_ended(status, 0);
}

void WebHost::program_failed(int number, const char* message) {
    recorder_->program_failed(time_.now(), number, message);
    present_if_changed();
    js_program_ended(kServiceErrorStatus, 0);
}

void WebHost::watch_ended() {
    present_if_changed();
    js_program_ended(0, 1);
}

}  // namespace garvok
