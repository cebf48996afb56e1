// garvok: the game in a window, with the speaker on the audio device and the keyboard.

#include <cstdio>

#include "game/program.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/window_error.h"
#include "programs/car_icon/car_icon.h"

int main() {
    using namespace garvok;
    try {
        set_desktop_id(GARVOK_APP_ID);
        SdlHost host;
        const IconImage icon = render_car_icon(kWindowIconSize);
        host.set_icon(icon.rgba, icon.size);
        Display display(&host);
        host.attach(display);
        Console console(host);
        try {
            return run_game(display, console);
        } catch (const ServiceError& error) {
            return report_service_error(display, error);
        }
    } catch (const WindowError& error) {
        std::fprintf(stderr, "garvok: %s\n", error.what());
        return 1;
    }
}
