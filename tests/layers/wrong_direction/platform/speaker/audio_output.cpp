// The speaker including a host that uses it.
#include "platform/real_host/host_clock.h"
#include "platform/speaker/audio_output.h"
#include "platform/sdl/sdl_host.h"
