// A program may include every layer, but not the tests.
#include "game/program.h"
#include "platform/hosts/window/sdl_host.h"
#include "tests/support/match_scripts.h"
