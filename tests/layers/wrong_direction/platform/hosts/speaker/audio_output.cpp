// The speaker including a host that uses it.
#include "platform/hosts/real_time/host_clock.h"
#include "platform/hosts/speaker/audio_output.h"
#include "platform/hosts/window/sdl_host.h"
