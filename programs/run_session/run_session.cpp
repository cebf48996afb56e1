/*
 * Turns a game run into a returned SessionEnd: service errors and script stops become fields,
 * while other exceptions pass through to the caller. The error line is only stored; printing it
 * takes a later say_error_line call.
 */
#include "programs/run_session/run_session.h"

#include <cstdio>

#include "game/program.h"
#include "platform/machine/console.h"

namespace garvok {

SessionEnd run_session(ScreenHost& host, SessionEnding* ending) {
    Display display(host.screen_observer());
    return run_session(host, display, ending);
}

SessionEnd run_session(ScreenHost& host, Display& display, SessionEnding* ending) {
    host.attach(display);
    Console console(host);
    SessionEnd end;
    try {
        end.status = run_game(display, console);
        if (ending != nullptr) {
            // Still inside the try, so a ServiceError thrown from this call would also reach
            // failed().
            ending->exited(host.now(), end.status);
        }
    } catch (const ServiceError& error) {
        end.status = kServiceErrorStatus;
        end.error_line = restore_after_service_error(display, error);
        if (ending != nullptr) {
            ending->failed(host.now(), error);
        }
    } catch (const SessionStopped&) {
        // The status keeps its initial 0, so only the stopped flag tells this ending from an exit
        // with status 0.
        end.stopped = true;
        if (ending != nullptr) {
            ending->stopped();
        }
    }
    return end;
}

void say_error_line(const SessionEnd& end) {
    if (!end.error_line.empty()) {
        std::fprintf(stderr, "%s\n", end.error_line.c_str());
    }
}

}  // namespace garvok
