#include "platform/machine/random_generator.h"

#include "platform/machine/base/bit_cast.h"

namespace garvok {

void RandomGenerator::seed(double value) {
    const auto bits = bit_cast<std::uint64_t>(value);
    const auto top_word = static_cast<std::uint32_t>(bits >> 48);
    const auto second_word = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
    state_ = (state_ & 0xFF) | ((top_word ^ second_word) << 8);
}

float RandomGenerator::next_unit() {
    state_ = (state_ * kMultiplier + kIncrement) & kModulusMask;
    // The state over 2^24, the generator's modulus. Exact: a 24-bit integer fits the
    // single-precision mantissa and the division is by a power of two.
    constexpr float kModulus = 16777216.0f;
    static_assert(kModulus == static_cast<float>(kModulusMask) + 1.0f);
    return static_cast<float>(state_) / kModulus;
}

}  // namespace garvok
