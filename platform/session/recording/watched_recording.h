#pragma once

#include <cstddef>
#include <optional>

#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/keystroke.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

// A recording (or any script) being watched on a host that runs on real time: its keys
// drive the game at their own times, as the replay runner delivers them, until the player takes
// over. Its screen and dump lines are skipped. A host asks it, at every wait, how long the wait
// may last, and at every poll that may take keys, which keys are due.
class WatchedRecording {
public:
    explicit WatchedRecording(ReplayScript script);

    // The machine the recording describes: the time of day at program time 0, and whether it
    // started on a monochrome display.
    Nanoseconds time_of_day() const { return script_.clock; }
    bool monochrome() const { return script_.monochrome; }

    // Whether the recording still drives the game: until the player takes over, or, in a
    // recording cut short (no stop line), once its last key has been delivered. The player's
    // keys reach the game only when it does not.
    bool driving() const;
    // From now on the recording's later keys are dropped.
    void take_over() { taken_over_ = true; }

    // A wait of the program that ends at `deadline` (none: at a key) ends, while the recording
    // drives, at its next key if that comes earlier, so that the key is taken at its own time.
    std::optional<Nanoseconds> wait_deadline(std::optional<Nanoseconds> deadline) const;
    // Hands every key due by the program's time `now` to `sink`, in the recording's order.
    void deliver_keys(Nanoseconds now, InputSink& sink);

    // The stop line's time while the recording drives: a wait that would pass it ends the
    // session there, as the replay runner's does. None without a stop line or after a take-over.
    std::optional<Nanoseconds> stop() const;
    // Whether a wait to `target` passes the stop.
    bool stops_before(Nanoseconds target) const;

    // How long the recording lasts: its stop line, or else its last timed line.
    Nanoseconds length() const { return length_; }

private:
    void skip_to_next_key();

    const ReplayScript script_;
    std::size_t next_ = 0;  // the next event to look at; every one before it is delivered
    Nanoseconds length_ = 0;
    bool taken_over_ = false;
};

}  // namespace garvok
