#pragma once

#include <optional>
#include <string_view>

#include "platform/hosts/real_time/host_clock.h"
#include "platform/hosts/real_time/present_schedule.h"
#include "platform/machine/host.h"
#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_host.h"
#include "platform/session/recording/program_time.h"
#include "platform/session/recording/session_observer.h"
#include "platform/session/recording/watching.h"

namespace garvok {

// How a real host's machine is set up, the window's and the terminal's alike; none of it changes
// what the game does.
struct RealHostOptions {
    bool mute = false;                    // no audio device at all; the same pace
    bool monochrome = false;              // the machine starts on a monochrome display
    SessionObserver* observer = nullptr;  // told the session as the program sees it
    WatchedRecording* watched = nullptr;  // a recording to watch, driving the game
};

// What every host on real time (the window, the terminal) does the same way, so that each keeps
// only its device: the host's clock, held until the game starts; the program's time, which moves
// only while the program waits and tells the session's observer; the schedule of showing a
// changed screen; and the speaker's sounds, played and told to the program's time. A host plays
// the sounds, sleeps and shows the screen on its own device.
class RealHost : public ScreenHost, public ScreenObserver {
public:
    // The display the host shows, told of its changes by the host itself; the host takes what
    // was drawn on it (Display::take_drawn).
    ScreenObserver* screen_observer() final { return this; }
    void attach(Display& display) final;

    Nanoseconds now() final { return time_.now(); }
    void wait(std::optional<Nanoseconds> deadline) final;
    void sound_queued(const Sound& sound) final;
    void sound_stopped(Cycles at) final;
    // The time of day at the start, to the microsecond, and the program's time since.
    Nanoseconds time_of_day() final { return time_.time_of_day(); }
    bool started_monochrome() final { return monochrome_; }

    // Drawing is shown at the next wait, once the frame is whole, on every real host.
    void screen_changed() final;

protected:
    // The observer, if any, is told the session in the program's time; it outlives the host.
    // A changed screen is shown at most once every present_interval. A recording to watch, if
    // any, drives the game (its clock and monochrome line set up the machine); it outlives the
    // host.
    RealHost(SessionObserver* observer, Nanoseconds present_interval,
             WatchedRecording* watched = nullptr)
        : time_(observer), schedule_(present_interval) {
        if (watched != nullptr) {
            watching_.emplace(*watched);
        }
    }
    ~RealHost() override = default;
    RealHost(const RealHost&) = delete;
    RealHost& operator=(const RealHost&) = delete;

    // The program's time starts, once the device and the speaker are ready; a recording being
    // watched sets the time of day and the display instead.
    void start_program_time(Nanoseconds time_of_day, bool monochrome);

    // Whether a recording being watched drives the game: the player's keys are then its
    // controls, read at every poll whatever the program's time.
    bool watching() const { return watching_ && watching_->driving(); }
    // In a poll that takes keys (after take_keystrokes): the recording's keys due by now go to the
    // program first, and the sink returned takes the player's (the game's `keys` when nothing
    // is watched). `may_take_keystrokes`: whether the player's keys may reach the game in this
    // poll.
    InputSink& take_watched_keys(ProgramTime::TakenKeystrokes& keys, bool may_take_keystrokes);
    // After the player's keys of the poll: what they asked of the recording is done (its pace
    // set, the take-over made); returns whether they asked to stop watching, which ends the
    // session as closing the window does.
    bool settle_watching();
    // The speaker while a recording is watched: silent above its own pace, still while paused.
    virtual void pace_speaker(bool silenced, bool paused) = 0;
    // The status line of the recording being watched, for the title or the terminal; empty once
    // nothing is watched any more (the game's own title again).
    virtual void show_watch_status(std::string_view status) = 0;

    // Sleeps on the device until the deadline or an event (no deadline: until an event); shows
    // a pending change first (present_if_due).
    virtual void sleep(std::optional<Nanoseconds> deadline) = 0;
    // Shows the screen if a change is due.
    virtual void present_if_due() = 0;
    // The speaker: a sound was queued; all sound was cut off at the given time.
    virtual void play(const Sound& sound) = 0;
    virtual void stop_playing(Cycles at) = 0;

    HostClock clock_{HostClock::Held{}};  // released when the game starts
    ProgramTime time_;
    PresentSchedule schedule_;
    Display* display_ = nullptr;

private:
    void apply_pace();
    void end_watching();
    void update_watch_status();
    void wait_watched(std::optional<Nanoseconds> deadline);

    bool monochrome_ = false;
    std::optional<Watching> watching_;
    std::optional<Watching::PlayerKeys> player_keys_;
};

}  // namespace garvok
