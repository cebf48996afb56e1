#pragma once

#include <optional>
#include <string_view>

#include "platform/machine/base/timing.h"
#include "platform/machine/host.h"
#include "platform/session/recording/watch_controls.h"
#include "platform/session/recording/watched_recording.h"

namespace garvok {

// How a session starts its machine: at the host's time of day, on the display asked for, or, when
// a recording is watched, as the recording says (another display would show a different game
// from the one recorded). Every host asks this, so the rule is one.
struct MachineStart {
    Nanoseconds time_of_day = 0;
    bool monochrome = false;
};
MachineStart machine_start(const WatchedRecording* watched, Nanoseconds time_of_day,
                           bool monochrome);

// A recording watched in a host (the window, the terminal, the page): while it drives the game,
// the player's keys are its controls (stop, pause, speed, take over) and never reach the game;
// the recording's own keys do, at their times. Once the player takes over, or a recording cut
// short has given its last key, the player's keys drive the game as in play. A host keeps only
// what is its own: how its clock follows the pace, how it sleeps and shows the status line.
class Watching {
public:
    // `pace`: the pace the player had, where a host starts the recording afresh (the page, going
    // to a moment of it).
    explicit Watching(WatchedRecording& recording, WatchPace pace = {})
        : recording_(recording), pace_(pace) {}

    WatchedRecording& recording() { return recording_; }
    const WatchPace& pace() const { return pace_; }
    // Whether the recording still drives the game.
    bool driving() const { return recording_.driving() && !stopped_; }

    // What a wait of the program to `deadline` (none: until a key) sleeps to while the recording
    // drives: its next key if that comes first, else its stop line if the wait would pass it
    // (`stops` is then set).
    std::optional<Nanoseconds> wait_target(std::optional<Nanoseconds> deadline, bool& stops) const;
    // What a wait to `target` sleeps to while the recording drives: the host also wakes when
    // the status line moves on, an early wake like any other (the program waits again).
    Nanoseconds wake_at(std::optional<Nanoseconds> target, Nanoseconds now) const {
        return earlier_of(target, next_status_change(now)).value();
    }

    // The sink for the player's keys in one poll: while the recording drives they are its
    // controls; after a take-over within the poll they go on to the game, if the poll may hand
    // it keys at all.
    class PlayerKeys final : public InputSink {
    public:
        PlayerKeys(Watching& watching, InputSink& game, bool game_may_take)
            : watching_(watching), game_(game), game_may_take_(game_may_take) {}
        void key_down(const Keystroke& key) override;

    private:
        Watching& watching_;
        InputSink& game_;
        bool game_may_take_;
    };

    // What the player's key asks of the recording, while it drives.
    void request(WatchRequest request);

    // What the player asked for since the host last looked: each is told once.
    bool take_pace_change();
    bool take_stop_request();
    // The recording has stopped driving since the host last looked (the player took over, or
    // a recording cut short gave its last key): the host plays on at its own pace.
    bool take_hand_over();

    // The session has ended by the recording's stop line or the player's ESC: nothing more is
    // watched.
    void end() { stopped_ = true; }

    // The status line as it reads now, and whether it changed since it was last shown.
    std::string_view status(Nanoseconds now);
    bool status_changed(Nanoseconds now) const;
    // The next moment of the program's time at which the status line moves on.
    Nanoseconds next_status_change(Nanoseconds now) const;

private:
    WatchedRecording& recording_;
    WatchPace pace_;
    WatchStatus status_;
    Nanoseconds shown_second_ = -1;  // the whole second and pace last shown
    int shown_factor_ = 0;
    bool shown_paused_ = false;
    bool pace_changed_ = false;
    bool stop_requested_ = false;
    bool stopped_ = false;
    bool handed_over_ = false;
};

}  // namespace garvok
