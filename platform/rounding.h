#pragma once

#include <cmath>

namespace garvok {

// Rounds to the nearest integer, halves to even (52.5 gives 52, 73.5 gives 74), as the machine
// stores a real into an integer. Exact whatever the process's floating-point rounding mode: the
// floor, the fraction above it (x - floor(x) is always representable) and the tie test involve
// no rounding, so a mode left behind by any library cannot change a result. nearbyint and rint
// follow the current mode and are not used for that reason.
inline long double round_half_even(long double value) {
    const long double down = std::floor(value);
    const long double above = value - down;
    const bool down_is_odd = std::fmod(down, 2.0L) != 0.0L;
    if (above > 0.5L || (above == 0.5L && down_is_odd)) {
        return down + 1.0L;
    }
    return down;
}

}  // namespace garvok
