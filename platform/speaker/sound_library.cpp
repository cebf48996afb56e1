#include "platform/speaker/sound_library.h"

#include <alsa/asoundlib.h>

namespace garvok {

namespace {

// libasound's error handler takes printf's arguments.
void drop_sound_library_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_library() {
    snd_lib_error_set_handler(&drop_sound_library_message);
}

}  // namespace garvok
