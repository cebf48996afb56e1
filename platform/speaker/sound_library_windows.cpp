#include "platform/speaker/sound_library.h"

namespace garvok {

// Windows' audio services say nothing on standard error: SDL's own report of a missing device
// is all there is to say.
void quiet_sound_library() {}

}  // namespace garvok
