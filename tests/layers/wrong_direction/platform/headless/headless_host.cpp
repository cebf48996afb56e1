// A host including the sprites, and climbing out of its folder.
#include "platform/host.h"
#include "platform/headless/headless_host.h"
#include "sprites/image_buffer.h"
#include "../../game/steps.h"
