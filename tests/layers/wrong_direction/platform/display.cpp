// The core including the game.
#include "platform/display.h"
#include "game/steps.h"
