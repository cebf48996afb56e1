#pragma once

#include <cmath>
#include <cstdint>

namespace garvok {

// The machine carries the arithmetic of one expression with a 64-bit mantissa (long double) and
// stores a real into a 16-bit game variable by rounding to the nearest integer, halves to even:
// 52.5 becomes 52 and 73.5 becomes 74. The game relies on this rounding (the crash pieces, the
// noise, the verdict's parting line), so it is intended, not a bias to fix.
inline std::int16_t round_half_even(long double value) {
    // nearbyint rounds in the current rounding mode, which is to nearest, ties to even.
    return static_cast<std::int16_t>(std::nearbyint(value));
}

// The same conversion where the machine says floor: toward minus infinity.
inline std::int16_t round_down(long double value) {
    return static_cast<std::int16_t>(std::floor(value));
}

// A single-precision real taken into an expression.
constexpr long double real(float value) {
    return static_cast<long double>(value);
}

}  // namespace garvok
