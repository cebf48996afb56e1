#include "platform/hosts/speaker/sound_library.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

// A path below a file, which nobody can make.
constexpr const char* kNoRuntimeFolder = "/dev/null/garvok-no-sound-server";
// The daemon libpulse starts when it finds no server (its autospawn), as Debian installs it.
constexpr const char* kPulseDaemon = "/usr/bin/pulseaudio";

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The environment variable's value, if it has a non-empty one.
const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::string home_folder() {
    if (const char* home = variable("HOME")) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Whether a sound server of the user's own may be found, or started, where libpulse looks: its
// folder is there (a server, or the socket that starts one, lives in it), or the daemon is
// installed for libpulse to start (which it never does for root).
bool user_sound_server_may_be_there() {
    if (getuid() != 0 && exists(kPulseDaemon)) {
        return true;
    }
    if (const char* runtime = variable("XDG_RUNTIME_DIR")) {
        return exists(std::string(runtime) + "/pulse");
    }
    // Without XDG_RUNTIME_DIR, libpulse keeps its link to the server's folder in its
    // configuration folder, which a server that ever ran has made.
    const std::string home = home_folder();
    const char* config = variable("XDG_CONFIG_HOME");
    const std::string config_folder =
        config != nullptr ? std::string(config) + "/pulse" : home + "/.config/pulse";
    return home.empty() || exists(config_folder) || exists(home + "/.pulse");
}

}  // namespace

void keep_sound_server_probe_from_writing() {
    if (variable("PULSE_SERVER") != nullptr || std::getenv("PULSE_RUNTIME_PATH") != nullptr ||
        user_sound_server_may_be_there()) {
        return;
    }
    setenv("PULSE_RUNTIME_PATH", kNoRuntimeFolder, 0);
}

void quiet_sound_library() {
    snd_lib_error_set_handler(&drop_sound_library_message);
    quiet_pulse_library();
}

}  // namespace garvok
