// garvok.js and garvok.wasm: the game in a browser page, with the canvas as its screen, Web
// Audio as its speaker and the page's keys, taps and buttons as its keyboard.

#include "game/program.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/screen/display.h"
#include "platform/web/web_host.h"

int main() {
    using namespace garvok;
    WebHost host;
    Display display(&host);
    host.attach(display);
    Console console(host);
    int status = 0;
    try {
        status = run_game(display, console);
    } catch (const ServiceError& error) {
        status = report_service_error(display, error);
    }
    host.program_ended(status);
    return status;
}
