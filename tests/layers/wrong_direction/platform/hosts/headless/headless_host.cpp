// A host including the sprites, the real hosts' kit, and climbing out of its folder.
#include "platform/machine/host.h"
#include "platform/hosts/headless/headless_host.h"
#include "sprites/image_buffer.h"
#include "platform/hosts/real_time/real_host.h"
#include "../../game/steps.h"
