// A host with a sound card may include the speaker.
#include "platform/machine/host.h"
#include "platform/hosts/window/sdl_host.h"
#include "platform/hosts/speaker/audio_output.h"
