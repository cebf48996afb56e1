// A host with a sound card may include the speaker.
#include "platform/host.h"
#include "platform/sdl/sdl_host.h"
#include "platform/speaker/audio_output.h"
