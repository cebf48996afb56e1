// The screen including the game.
#include "platform/screen/display.h"
#include "game/steps.h"
