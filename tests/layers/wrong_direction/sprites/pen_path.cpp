// The sprites including the game and another host.
#include "platform/screen/display.h"
#include "sprites/pen_path.h"
#include "game/playfield.h"
#include "platform/sdl/sdl_host.h"
