#pragma once

#include <string_view>

#include "platform/machine/screen/display.h"

namespace garvok {

class PenPathReferences;  // the named texts and numbers a pen path may refer to ("X", "=")

// Interprets one pen-path text on the graphics screen, reading and changing the display's pen.
void draw_path(Display& display, std::string_view text,
               const PenPathReferences* references = nullptr);

}  // namespace garvok
