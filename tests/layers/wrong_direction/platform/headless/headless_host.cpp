// A host including the sprites, the real hosts' kit, and climbing out of its folder.
#include "platform/host.h"
#include "platform/headless/headless_host.h"
#include "sprites/image_buffer.h"
#include "platform/real_host/real_host.h"
#include "../../game/steps.h"
