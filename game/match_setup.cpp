#include "game/steps.h"
#include "game/taunts.h"
#include "sprites/sprite_construction.h"

namespace garvok {

namespace {

// Graphics colours of the match: pixel value 0 (and the border) dark grey, 1 light cyan,
// 2 light magenta, 3 bright white.
constexpr int kDarkGrey = 8;
constexpr int kPalette = 1;

}  // namespace

// The match's fixed data: the parting lines and every sprite, built once on the visible screen.
Step start_match(Game& game) {
    Display& display = game.display;
    display.set_graphics_mode();
    display.set_graphics_colours(kDarkGrey, kPalette);
    game.state.taunts = kTaunts;
    // The Garvok first, then the car: each building starts with its own clear.
    build_animal(display, game.images);
    build_car(display, game.images);
    display.clear_screen();
    build_stripe(game.images);
    return Step::StartRun;
}

}  // namespace garvok
