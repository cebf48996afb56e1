#pragma once

#include "platform/machine/screen/display.h"
#include "sprites/sprite_images.h"

namespace garvok {

// Draws the Garvok from its pen-path texts, fills it and captures it with its two halves.
void build_animal(Display& display, SpriteImages& images);
// Draws the car, fills around it, inverts it and captures it with its two halves.
void build_car(Display& display, SpriteImages& images);
// Writes the centre-line stripe element by element.
void build_stripe(SpriteImages& images);

}  // namespace garvok
