#pragma once

#include <optional>
#include <string_view>

#include "platform/machine/base/timing.h"
#include "platform/machine/host.h"
#include "platform/session/recording/watch_controls.h"
#include "platform/session/recording/watched_recording.h"

namespace garvok {

// A recording watched in a host on real time: while it drives the game, the player's keys are
// its controls (stop, pause, speed, take over) and never reach the game; the recording's own
// keys do, at their times. Once the player takes over, or a recording cut short has given its
// last key, the player's keys drive the game as in play.
class Watching {
public:
    explicit Watching(WatchedRecording& recording) : recording_(recording) {}

    WatchedRecording& recording() { return recording_; }
    const WatchPace& pace() const { return pace_; }
    // Whether the recording still drives the game.
    bool driving() const { return recording_.driving() && !stopped_; }

    // What a wait of the program to `deadline` (none: until a key) sleeps to while the recording
    // drives: its next key if that comes first, else its stop line if the wait would pass it
    // (`stops` is then set).
    std::optional<Nanoseconds> wait_target(std::optional<Nanoseconds> deadline, bool& stops) const;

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
    void request(WatchRequest request);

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
