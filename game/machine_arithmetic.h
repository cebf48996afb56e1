#pragma once

#include <cstdint>

#include "platform/machine/base/rounding.h"

namespace garvok {

// The machine carries the arithmetic of one expression with a 64-bit mantissa (long double) and
// stores a real into a 16-bit game variable by rounding to the nearest integer, halves to even:
// 52.5 becomes 52 and 73.5 becomes 74. The game relies on this rounding (the crash pieces, the
// noise, the verdict's parting line), so it is intended, not a bias to fix.
inline std::int16_t round_to_variable(long double value) {
    return static_cast<std::int16_t>(round_half_even(value));
}

// A single-precision real taken into an expression.
constexpr long double real(float value) {
    return static_cast<long double>(value);
}

}  // namespace garvok
