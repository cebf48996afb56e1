#pragma once

#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/keystroke.h"
#include "platform/machine/sound/sound.h"

namespace garvok {

// A tool that watches a session in a real host (a recording, an event log), told everything in
// the program's time (ProgramTime): the time the game sees, which moves only while the program
// waits and stands still while the host holds its clock, as the replay runner's virtual clock
// does.
class SessionObserver {
public:
    // The game is about to start: the time of day at program time 0, to the microsecond, and
    // whether the machine starts on a monochrome display (asked for, or the terminal's).
    virtual void session_started(Nanoseconds time_of_day, bool monochrome) = 0;
    // The program took a key at this time, a whole microsecond.
    virtual void key_taken(Nanoseconds at, const Keystroke& key) = 0;
    // The tone timeline, at the program time `now`.
    virtual void sound_queued(Nanoseconds now, const Sound& sound) = 0;
    virtual void sound_stopped(Nanoseconds now, Cycles at) = 0;
    // The host was asked to end (the window closed, a signal); a replay stopped at `at` ends
    // the same way.
    virtual void session_stopped(Nanoseconds at) = 0;

protected:
    ~SessionObserver() = default;
};

}  // namespace garvok
