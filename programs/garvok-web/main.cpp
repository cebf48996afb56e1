// garvok.js and garvok.wasm: the game in a browser page, with the canvas as its screen, Web
// Audio as its speaker and the page's keys, taps and buttons as its keyboard. Each session (the
// player's own game, or a recording watched) runs the program from its start with a display and
// a console of its own; the page starts one afresh to watch a recording, to go to a moment of
// it, or to play again after watching.

#include "game/program.h"
#include "platform/hosts/page/web_host.h"
#include "platform/machine/console.h"
#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace {

// Runs one session; whether the page asked for another. The display lives until the page has
// been told the end, so that the canvas keeps the last screen.
bool run_session(garvok::WebHost& host, int& status) {
    using namespace garvok;
    Display display(&host);
    Console console(host);
    host.begin_session(display);
    try {
        status = run_game(display, console);
    } catch (const RestartRequest&) {
        return true;
    } catch (const WatchEnded&) {
        status = 0;
        host.watch_ended();
        return false;
    } catch (const ServiceError& error) {
        status = report_service_error(display, error);
    }
    host.program_ended(status);
    return false;
}

}  // namespace

int main() {
    garvok::WebHost host;
    int status = 0;
    while (run_session(host, status)) {
    }
    return status;
}
