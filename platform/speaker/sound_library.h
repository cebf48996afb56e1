#pragma once

namespace garvok {

// The sound libraries' own messages about a sound card or a sound server that is not there stay
// unsaid: SDL reports the failure, and the game says it in one line of its own ("garvok: no
// sound: ..."). libasound's go to a handler that drops them; libpulse's (a home folder it cannot
// find, with HOME unset or not a path) to the log target "null" of its own log. Called before
// SDL looks for a sound device; the audio output does it itself.
void quiet_sound_library();

}  // namespace garvok
