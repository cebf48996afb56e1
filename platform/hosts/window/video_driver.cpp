/*
 * Tells whether SDL's current video driver shows a window; without a started driver the answer is
 * no.
 */
#include <SDL.h>

#include <cstring>
#include <initializer_list>

#include "platform/hosts/window/host_faults.h"

namespace garvok {

bool video_driver_shows_a_window() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    for (const char* memory_only : {"offscreen", "dummy", "evdev"}) {
        if (std::strcmp(driver, memory_only) == 0) {
            // A non-empty hint lets these three count too, whichever driver it names.
            const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
            return asked != nullptr && asked[0] != '\0';
        }
    }
    return true;
}

}  // namespace garvok
