#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "game/steps.h"

namespace garvok {

// One line of a start screen: placed with locate, printed in the colours set before it (none:
// those already in force), ending the line.
struct ScreenLine {
    int row;
    int column;
    std::optional<int> colour;  // text colour set before the line, on background 0
    std::string_view text;
};

// The key loop of both start screens: pending keys are discarded, then only ESC and the space
// bar act. With space_starts false the space bar quits as ESC does.
Step wait_title_key(Game& game, bool space_starts);

}  // namespace garvok
