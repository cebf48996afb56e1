// The screen including the game.
#include "platform/machine/screen/display.h"
#include "game/steps.h"
