#pragma once

namespace garvok {

// The sound libraries' own messages about a sound card or a sound server that is not there stay
// unsaid: SDL reports the failure, and the game says it in one line of its own ("garvok: no
// sound: ..."). libasound's go to a handler that drops them; libpulse's (a home folder it cannot
// find, with HOME unset or not a path) to the log target "null" of its own log. Called before
// SDL looks for a sound device; the audio output does it itself.
void quiet_sound_library();

// libpulse looks for the user's own sound server in a folder of its own, and makes that folder
// when it is not there: $XDG_RUNTIME_DIR/pulse, or without XDG_RUNTIME_DIR a link in
// ~/.config/pulse to a new folder in /tmp, left behind for good. Where no server of the user's
// can be (no such folder, and no PulseAudio daemon that libpulse could start), it is
// told, for this process only, of a folder that cannot be made, so that it looks only where a
// server can be (the system-wide one, one that its configuration or the environment names)
// and writes nothing. Where one can be, or PULSE_SERVER or PULSE_RUNTIME_PATH says where it is,
// libpulse is left as it is, and the sound is what it always was. Called before SDL looks for a
// sound device, while the program has no other thread; the audio output does it itself.
void keep_sound_server_probe_from_writing();

}  // namespace garvok
