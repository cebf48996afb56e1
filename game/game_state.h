#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine/keyboard/key_text.h"

namespace garvok {

// Every variable of a match, for the whole program run. All start at 0 (the empty text for the
// texts); none is reset between runs unless a step says so, and the scores never are.
struct GameState {
    std::int16_t animal_score = 0;  // points of the Garvok side, one per crash
    std::int16_t driver_score = 0;  // points of the driver side, one per completed climb
    std::int16_t car_x = 0;         // left edge of the car: 105 (left lane) or 147 (right lane)
    std::int16_t car_y = 0;         // top edge of the car: 105 at run start, 4 less per Garvok
    std::int16_t animal_x = 0;      // left edge of the current Garvok: 105 or 147
    std::int16_t animal_y = 0;      // top edge of the Garvok, also the traffic loop's frame counter
    std::int16_t car_left_x = 0;    // the crash pieces' positions
    std::int16_t car_right_x = 0;
    std::int16_t car_pieces_y = 0;
    std::int16_t animal_left_x = 0;
    std::int16_t animal_right_x = 0;
    std::int16_t animal_pieces_y = 0;
    std::int16_t crash_step = 0;  // 6 down to 0
    float near_share = 0.0f;
    float far_share = 0.0f;
    std::int16_t taunt_pick = 0;  // index chosen on the verdict panel
    KeyText key;                  // the last key text read in the traffic loop
    std::array<std::string_view, 7> taunts{};
};

}  // namespace garvok
