// The sprites including the game and another host.
#include "platform/machine/screen/display.h"
#include "sprites/pen_path.h"
#include "game/playfield.h"
#include "platform/hosts/window/sdl_host.h"
