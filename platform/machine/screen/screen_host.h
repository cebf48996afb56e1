#pragma once

#include "platform/machine/host.h"
#include "platform/machine/screen/display.h"

namespace garvok {

// A host with the screen it shows: a session's display is made telling the host's observer of
// its changes, and is then handed to the host before the game starts. Both steps are the
// session's (run_session in programs/session), so that no program can do one without the other.
class ScreenHost : public Host {
public:
    // What the display tells of its changes: the host itself where it shows them as they come
    // (the window, the terminal, the page); none where it looks only when asked (the headless
    // host, at its screens and dumps).
    virtual ScreenObserver* screen_observer() = 0;
    // The session's display, from its start; the host may take what was drawn on it
    // (Display::take_drawn).
    virtual void attach(Display& display) = 0;
};

}  // namespace garvok
