// The game including a host.
#include "game/steps.h"
#include "sprites/pen_path.h"
#include "platform/hosts/headless/headless_host.h"
