#pragma once

#include <optional>

#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/keystroke.h"
#include "platform/machine/sound/sound.h"

namespace garvok {

// What a realisation (the window, the replay runner) supplies to the emulated services: time,
// waiting, input events, sound output and two facts about the machine. Presentation of the
// screen goes through the display's ScreenObserver.
class Host {
public:
    virtual ~Host() = default;

    // Monotonic time in nanoseconds; 0 when the host was created.
    virtual Nanoseconds now() = 0;

    // Delivers every key that has gone down by now. Throws QuitRequest when the program is asked
    // to end (the window closed, SIGINT or SIGTERM).
    virtual void poll_input(InputSink& sink) = 0;

    // Sleeps until the deadline, or until an input event may be pending (no deadline: until an
    // event). It may return early; callers poll and check the time again.
    virtual void wait(std::optional<Nanoseconds> deadline) = 0;

    // The tone timeline: a sound was queued; all sound was cut off at the given time.
    virtual void sound_queued(const Sound& sound) = 0;
    virtual void sound_stopped(Cycles at) = 0;

    // Nanoseconds since local midnight, at now().
    virtual Nanoseconds time_of_day() = 0;

    // Whether the machine started on a monochrome display.
    virtual bool started_monochrome() = 0;
};

}  // namespace garvok
