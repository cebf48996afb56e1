#pragma once

#include "platform/machine/screen/display.h"

namespace garvok {

// Paints the 4-connected region around (x, y) up to pixels of the border colour. A paint of -1
// is colour 3; a border of -1 is the paint colour.
void flood_fill(Display& display, int x, int y, int paint = -1, int border = -1);

}  // namespace garvok
