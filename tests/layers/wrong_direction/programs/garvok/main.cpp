// A program may include every layer, but not the tests.
#include "game/program.h"
#include "platform/sdl/sdl_host.h"
#include "tests/support/match_scripts.h"
