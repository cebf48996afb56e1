#include "platform/hosts/speaker/sound_library.h"

namespace garvok {

// Windows' audio services say nothing on standard error: SDL's own report of a missing device
// is all there is to say.
void quiet_sound_library() {}

// Windows' audio services keep no folder of a sound server's: looking for a device writes
// nothing.
void keep_sound_server_probe_from_writing() {}

}  // namespace garvok
