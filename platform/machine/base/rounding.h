#pragma once

#include <cmath>
#include <cstdint>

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

// The single-precision real nearest to numerator / denominator, halves to even, for a numerator
// from 0 to 2^62 - 1 and a denominator from 1 to 2^39 - 1 (no step overflows). Worked out in
// integers: the quotient is scaled by a power of two to a 24-bit mantissa and rounded by its
// remainder; turning that mantissa into a real and scaling it back are exact, so no rounding mode
// can move the result.
inline float nearest_single(std::int64_t numerator, std::int64_t denominator) {
    constexpr std::int64_t kLowestMantissa = std::int64_t{1} << 23;
    if (numerator == 0) {
        return 0.0f;
    }
    // The result is (scaled / divisor) * 2^exponent with the quotient in [2^23, 2^24).
    std::int64_t scaled = numerator;
    std::int64_t divisor = denominator;
    int exponent = 0;
    while (scaled < divisor * kLowestMantissa) {
        scaled *= 2;
        --exponent;
    }
    while (scaled >= divisor * 2 * kLowestMantissa) {
        divisor *= 2;
        ++exponent;
    }
    std::int64_t mantissa = scaled / divisor;
    const std::int64_t twice_rest = 2 * (scaled % divisor);
    if (twice_rest > divisor || (twice_rest == divisor && mantissa % 2 != 0)) {
        ++mantissa;  // at most 2^24, still exact as a single
    }
    return std::ldexp(static_cast<float>(mantissa), exponent);
}

}  // namespace garvok
