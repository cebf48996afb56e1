#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/hosts/page/browser_keys.h"
#include "platform/hosts/page/held_sounds.h"
#include "platform/hosts/page/page_pace.h"
#include "platform/machine/error.h"
#include "platform/machine/host.h"
#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_host.h"
#include "platform/session/recording/program_time.h"
#include "platform/session/recording/session_file.h"
#include "platform/session/recording/session_recorder.h"
#include "platform/session/recording/watch_controls.h"
#include "platform/session/recording/watched_recording.h"  // and the script it reads
#include "platform/session/recording/watching.h"

namespace garvok {

// Thrown out of the host's poll or wait when the page starts a session afresh: a recording to
// watch, a moment of it to go to, the player's own game after watching. The page's program runs
// the game again from its start, with a new display and console.
struct RestartRequest {};
// Thrown out of the host's wait when a recording being watched reaches its stop line: the page
// ends there, showing what the recording showed then.
using WatchEnded = SessionStopped;

// The browser: the page's clock (performance.now(), held while the page is hidden or a recording
// is paused), waiting by handing control back to the browser until a deadline or an event
// (ASYNCIFY suspends the program inside wait(), so the game's code does not change), the page's
// keys, taps and buttons, the #screen canvas, and Web Audio as the speaker. The browser side of
// each of these lives in js/, one file a part; this class calls it through small EM_JS functions,
// with the event numbers of browser_events.h.
//
// Every session is recorded as `garvok --record` records one (ProgramTime and SessionRecorder),
// for the page's Save and Share. A session may watch a recording: its keys drive the game at
// their own times until the player takes over, at a pace the player sets; going to a moment of
// it runs the game unseen from the start on a virtual clock, as the replay runner does, to that
// moment, and shows it from there. Watching follows the same rules as in the window and the
// terminal (Watching); the page keeps what is its own: its pace on the browser's clock, going to
// a moment, and the sounds held meanwhile.
class WebHost final : public ScreenHost, public ScreenObserver {
public:
    WebHost();

    // A session begins at program time 0 on this display: the player's own, or the recording
    // the page asked to watch, from the moment asked for.
    ScreenObserver* screen_observer() override { return this; }
    void attach(Display& display) override;

    Nanoseconds now() override { return time_.now(); }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles at) override;
    Nanoseconds time_of_day() override { return time_.time_of_day(); }
    bool started_monochrome() override { return monochrome_; }

    void screen_changed() override { changed_ = true; }

    // The program has ended with `status` (or the recording watched has reached its stop line):
    // the canvas keeps its last screen and the page says that a key or a click starts the game
    // again.
    void program_ended(int status);
    // The same after a service error, logged as the replay runner logs it.
    void program_failed(int number, const char* message);
    void watch_ended();

private:
    // The player's keys while a recording drives the game: the controls of watching, each
    // acted on at once.
    class WatchKeys final : public InputSink {
    public:
        explicit WatchKeys(WebHost& host) : host_(host) {}
        void key_down(const Keystroke& key) override { host_.watch_control(watch_request(key)); }

    private:
        WebHost& host_;
    };

    // The page's clock: performance.now() since the start, held while the page is hidden.
    static Nanoseconds page_clock();
    bool driving() const { return watching_ && watching_->driving(); }
    const WatchPace& watch_pace() const;
    bool fast_forwarding() const { return seek_target_.has_value(); }
    void take_page_input(InputSink& program);
    void load_recording();
    void seek(Nanoseconds target);
    void watch_control(WatchRequest request);
    void settle_watching();
    void apply_pace(const WatchPace& before);
    void toggle_pause();
    void change_speed();
    void fast_forward(std::optional<Nanoseconds> until);
    void show_from_here();
    void wait_at_pace(std::optional<Nanoseconds> until);
    void end_at_stop();
    void show_watch_status();
    void play(const Sound& sound);
    double page_seconds(Cycles at) const;
    void present_if_changed();

    BrowserKeyboard keyboard_;
    WatchKeys watch_keys_{*this};
    Display* display_ = nullptr;
    std::vector<std::uint32_t> rgb_;  // the rendered screen, made once
    // What the page shows now, rendered and as the canvas's ImageData wants it: a screen drawn
    // again the same is not sent again, and only the part that changed is converted.
    std::vector<std::uint32_t> shown_rgb_;
    std::vector<std::uint8_t> rgba_;
    int shown_width_ = 0;
    int shown_height_ = 0;
    std::uint32_t shown_border_ = 0;
    bool changed_ = true;

    // The session: its recording, its time and how that follows the page's clock.
    std::optional<SessionFile> recording_;
    std::optional<SessionRecorder> recorder_;
    ProgramTime time_;
    PagePace pace_;
    bool monochrome_ = false;

    // The recording watched, if any: the script (kept for going to a moment of it), the
    // session's copy of it, its watching, the pace a session going to a moment starts at, and
    // the moment the session runs to unseen.
    std::optional<ReplayScript> watch_script_;
    std::optional<WatchedRecording> watched_;
    std::optional<Watching> watching_;
    WatchPace kept_pace_;
    std::optional<Nanoseconds> seek_target_;
    Nanoseconds next_seek_target_ = 0;
    HeldSounds held_sounds_;
};

}  // namespace garvok
