// The machine's random generator, checked against values worked out by hand from its rule (a
// 24-bit linear congruential state, 327680 at the start), far into its sequence, and its
// seeding rule.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/machine/random_generator.h"

namespace garvok {
namespace {

// The state after `draws` draws of the generator.
std::uint32_t state_after(RandomGenerator& generator, int draws) {
    for (int i = 0; i < draws; ++i) {
        generator.next_unit();
    }
    return generator.state();
}

TEST(RandomGenerator, StartsAt327680AndDrawsTheStateOver2To24) {
    RandomGenerator generator;
    EXPECT_EQ(generator.state(), 327680u);
    EXPECT_EQ(generator.next_unit(), 11837123.0f / 16777216.0f);
    EXPECT_EQ(generator.state(), 11837123u);
    EXPECT_EQ(generator.next_unit(), 8949370.0f / 16777216.0f);
    EXPECT_EQ(generator.next_unit(), 9722709.0f / 16777216.0f);
}

TEST(RandomGenerator, GivesTheMachinesSequenceThousandsOfDrawsIn) {
    RandomGenerator generator;
    EXPECT_EQ(state_after(generator, 4999), 4066345u);
    EXPECT_EQ(generator.next_unit(), 13196872.0f / 16777216.0f);  // the 5000th draw
}

struct SeedCase {
    double value;
    std::uint32_t state;  // from the start's state, 327680, whose low byte is 0
};

// The XOR of the value's two most significant 16-bit words, as an IEEE 754 double, becomes
// bits 8 to 23: 12345 is 0x40C81C80'00000000, and 0x40C8 ^ 0x1C80 = 0x5C48.
constexpr SeedCase kSeeds[] = {
    {0.0, 0x000000}, {1.0, 0x3FF000}, {-1.0, 0xBFF000}, {12345.0, 0x5C4800}, {86399.5, 0x570D00},
};

TEST(RandomGenerator, SeedingSetsBits8To23FromTheValuesTopWords) {
    for (const SeedCase& seed : kSeeds) {
        RandomGenerator generator;
        generator.seed(seed.value);
        EXPECT_EQ(generator.state(), seed.state) << "seed " << seed.value;
    }
}

TEST(RandomGenerator, SeedingKeepsTheStatesLowByte) {
    RandomGenerator generator;
    EXPECT_EQ(state_after(generator, 3), 9722709u);  // 0x945B55: low byte 0x55
    generator.seed(12345.0);
    EXPECT_EQ(generator.state(), 0x5C4855u);
}

TEST(RandomGenerator, SeedsThatDifferOnlyInTheirLowWordsGiveTheSameSequence) {
    RandomGenerator one;
    RandomGenerator other;
    one.seed(1.0);
    other.seed(1.0 + 0x1p-40);  // 0x3FF00000'00001000
    EXPECT_EQ(one.state(), other.state());
    EXPECT_EQ(state_after(one, 3000), state_after(other, 3000));
}

TEST(RandomGenerator, ASeededSequenceGoesOnFromTheSeed) {
    RandomGenerator generator;
    generator.seed(12345.0);
    EXPECT_EQ(state_after(generator, 3000), 4554744u);
}

}  // namespace
}  // namespace garvok
