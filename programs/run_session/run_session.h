#pragma once

#include <string>

#include "platform/machine/base/timing.h"
#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_host.h"

namespace garvok {

// What hears how a session ended, at the program's time then: its log (the recorder of the
// window and the terminal, the replay runner's log), the page. Told while the session's display
// still shows the last screen.
class SessionEnding {
public:
    // The program exited with `status`, however the game ended (ESC, the window closed, a
    // signal, a recording's stop line on a real-time host).
    virtual void exited(Nanoseconds at, int status) = 0;
    // A service error ended the program; the text screen is back.
    virtual void failed(Nanoseconds at, const ServiceError& error) = 0;
    // A script's stop line ended the session before the program's end (the host logged it).
    virtual void stopped() {}

protected:
    ~SessionEnding() = default;
};

// How a session ended, for the program to finish in its own way.
struct SessionEnd {
    int status = 0;          // the program's own, or kServiceErrorStatus
    bool stopped = false;    // a script's stop line ended it
    std::string error_line;  // after a service error, "Error N: MESSAGE", yet to be said
};

// Runs one session of the game on `host`, from the program's start to its end: makes the
// display (told to the host's observer) and the console, hands the display to the host, runs
// the game, and turns its ending into a SessionEnd, told to `ending` where given. A host's
// request to quit ends the game as its exit does.
SessionEnd run_session(ScreenHost& host, SessionEnding* ending);
// The same on a display the caller made on `host.screen_observer()` and looks at afterwards.
SessionEnd run_session(ScreenHost& host, Display& display, SessionEnding* ending);

// Says a service error's line on standard error, if there is one.
void say_error_line(const SessionEnd& end);

}  // namespace garvok
