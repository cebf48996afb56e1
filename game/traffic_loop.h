#pragma once

#include <optional>

#include "game/steps.h"

namespace garvok {

// The two levels of the traffic loop, for the loop itself, its tests and its benchmark. Each
// returns the step that leaves the loop, or nothing to go on.

// The start of one Garvok: the scores, the car's climb (a driver point once it has passed
// eleven Garvoks), the car placed higher, the new Garvok's lane and start height.
std::optional<Step> send_animal(Game& game);

// One frame: the frame tone, one key read (ESC ends the match, any other key changes lanes),
// the Garvok one step lower, the collision test, the centre line, the next height.
std::optional<Step> play_frame(Game& game);

// After the Garvok's last frame: erases it below its last drawn place.
void erase_passed_animal(Game& game);

}  // namespace garvok
