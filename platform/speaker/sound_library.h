#pragma once

namespace garvok {

// libasound's messages about a sound card that is not there stay unsaid: SDL reports the
// failure, and the game says it in one line of its own ("garvok: no sound: ..."). Called before
// SDL looks for a sound device; the audio output does it itself.
void quiet_sound_library();

}  // namespace garvok
