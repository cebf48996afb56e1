#include "platform/speaker/sound_library.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace garvok {

namespace {

// libasound's error handler takes printf's arguments.
void drop_sound_library_message(const char*, int, const char*, int, const char*, ...) {}

// libpulse writes its log to standard error unless told otherwise, and only its own common
// library can tell it: the functions are looked up by name in the very libpulse SDL loads (by
// the same name, so the same copy), which stays loaded for it. A libpulse without them, or no
// libpulse at all, is left as it is.
void quiet_pulse_library() {
    void* pulse = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (pulse == nullptr) {
        return;
    }
    using ParseTarget = void* (*)(const char*);
    using SetTarget = int (*)(void*);
    using FreeTarget = void (*)(void*);
    void* parse = dlsym(pulse, "pa_log_parse_target");
    void* set = dlsym(pulse, "pa_log_set_target");
    void* free = dlsym(pulse, "pa_log_target_free");
    if (parse == nullptr || set == nullptr || free == nullptr) {
        return;
    }
    void* target = reinterpret_cast<ParseTarget>(parse)("null");
    if (target != nullptr) {
        reinterpret_cast<SetTarget>(set)(target);
        reinterpret_cast<FreeTarget>(free)(target);
    }
}

}  // namespace

void quiet_sound_library() {
    snd_lib_error_set_handler(&drop_sound_library_message);
    quiet_pulse_library();
}

}  // namespace garvok
