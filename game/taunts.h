#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/machine_arithmetic.h"

namespace garvok {

// The parting lines of the verdict panel, filled into the game state at every match set-up.
// The driver's win picks one of the first three; the Garvok's win and a drawn game one of the
// last four.
inline constexpr std::array<std::string_view, 7> kTaunts = {
    "Go out!",        "I hate you!", "I'll defeat you!", "See you soon!",
    "See you later!", "Bye!",        "Goodbye!",
};
inline constexpr std::int16_t kGarvokTauntsFirst = 3;
inline constexpr int kDriverTauntFactor = 2;
inline constexpr int kGarvokTauntFactor = 3;

// The pick: a random unit times the factor, rounded to nearest with halves to even. Intended:
// the picks are not equally likely (for factor 2 the end values come half as often) and 0.25
// gives 0 for factor 2 but 1 for factor 3.
inline std::int16_t pick_taunt(float unit, int factor) {
    return round_to_variable(real(unit) * factor);
}

}  // namespace garvok
