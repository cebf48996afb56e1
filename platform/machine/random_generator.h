#pragma once

#include <cstdint>

namespace garvok {

// The machine's random generator: a 24-bit linear congruential state, 327680 when the program
// starts. Seeding replaces only the state's bits 8 to 23 and keeps bits 0 to 7, so two seeds
// that differ only in their low bits give the same sequence; that is how the machine does it.
class RandomGenerator {
public:
    static constexpr std::uint32_t kInitialState = 327680;
    static constexpr std::uint32_t kMultiplier = 16598013;
    static constexpr std::uint32_t kIncrement = 12820163;
    static constexpr std::uint32_t kModulusMask = 0xFFFFFF;  // mod 2^24

    // The XOR of the two most significant 16-bit words of the value as an IEEE 754 double
    // becomes bits 8 to 23 of the state.
    void seed(double value);

    // The next value in [0, 1): state / 2^24 after one step.
    float next_unit();

    std::uint32_t state() const { return state_; }

private:
    std::uint32_t state_ = kInitialState;
};

}  // namespace garvok
