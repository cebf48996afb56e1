// Rounding to nearest with halves to even, the machine's store of a real into an integer, and
// the single-precision real nearest to a ratio: the same results in every floating-point
// rounding mode.

#include "platform/machine/base/rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace garvok {
namespace {

struct RoundingCase {
    long double value;
    long double rounded;
};

// Halves go to the even neighbour; anything else to the nearer one.
const std::vector<RoundingCase> kCases = {
    {52.5L, 52.0L},
    {73.5L, 74.0L},
    {0.5L, 0.0L},
    {1.5L, 2.0L},
    {-0.5L, 0.0L},
    {-31.5L, -32.0L},
    {-32.5L, -32.0L},
    {2.4999999999L, 2.0L},
    {2.5000000001L, 3.0L},
    {-2.5000000001L, -3.0L},
    {7.0L, 7.0L},
    {-7.0L, -7.0L},
    {0.25L, 0.0L},
    {0.75L, 1.0L},
    {-0.75L, -1.0L},
    {32767.5L, 32768.0L},
    {-32768.5L, -32768.0L},
    {1e18L + 0.5L, 1e18L},
    // The largest long double below a half, and the smallest above it.
    {std::nextafter(0.5L, 0.0L), 0.0L},
    {std::nextafter(0.5L, 1.0L), 1.0L},
};

TEST(Rounding, HalvesGoToEvenInEveryRoundingMode) {
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const RoundingCase& c : kCases) {
            const long double rounded = round_half_even(c.value);
            std::fesetround(FE_TONEAREST);  // so the message is printed as usual
            EXPECT_EQ(rounded, c.rounded) << static_cast<double>(c.value) << " in mode " << mode;
            std::fesetround(mode);
        }
        std::fesetround(FE_TONEAREST);
    }
}

const std::vector<int> kModes = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

struct RatioCase {
    std::int64_t numerator;
    std::int64_t denominator;
    float nearest;
};

// Just below or above a half-way point goes to the nearer single; a half-way point to the one
// with the even mantissa.
const std::vector<RatioCase> kRatioCases = {
    {0, 100, 0.0f},
    {1, 3, 0x1.555556p-2f},
    {2, 3, 0x1.555556p-1f},
    {343899, 100, 0x1.addfaep+11f},
    {(1 << 24) + 1, 1, 16777216.0f},
    {(1 << 24) + 3, 1, 16777220.0f},
    {(std::int64_t{1} << 25) + 2, 2, 16777216.0f},
    {(std::int64_t{1} << 48) + (std::int64_t{1} << 24) + 1, std::int64_t{1} << 24, 16777218.0f},
    {1, std::int64_t{1} << 38, 0x1p-38f},
    {8639999, 100, 0x1.517ffep+16f},
};

TEST(Rounding, NearestSingleOfARatioInEveryRoundingMode) {
    for (const int mode : kModes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const RatioCase& c : kRatioCases) {
            const float nearest = nearest_single(c.numerator, c.denominator);
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(nearest, c.nearest)
                << c.numerator << " / " << c.denominator << " in mode " << mode;
            std::fesetround(mode);
        }
        std::fesetround(FE_TONEAREST);
    }
}

// The machine's time of day as it seeds the random generator: whole seconds plus hundredths over
// 100, carried with a 64-bit mantissa and stored as a single, all rounded to nearest.
float machine_seconds(std::int64_t hundredths) {
    const long double sum = static_cast<long double>(hundredths / 100) +
                            static_cast<long double>(hundredths % 100) / 100.0L;
    return static_cast<float>(sum);
}

TEST(Rounding, EveryHundredthOfTheDayIsTheMachinesSingleInEveryRoundingMode) {
    constexpr std::int64_t kHundredthsADay = 24 * 3600 * 100;
    constexpr std::int64_t kBlock = 100'000;
    std::vector<float> machine(kBlock);
    for (std::int64_t first = 0; first < kHundredthsADay; first += kBlock) {
        const std::int64_t count = std::min(kBlock, kHundredthsADay - first);
        for (std::int64_t i = 0; i < count; ++i) {
            machine[static_cast<std::size_t>(i)] = machine_seconds(first + i);
        }
        for (const int mode : kModes) {
            ASSERT_EQ(std::fesetround(mode), 0);
            std::int64_t differing = -1;
            for (std::int64_t i = 0; i < count && differing < 0; ++i) {
                if (nearest_single(first + i, 100) != machine[static_cast<std::size_t>(i)]) {
                    differing = first + i;
                }
            }
            std::fesetround(FE_TONEAREST);
            ASSERT_EQ(differing, -1) << "hundredth " << differing << " in mode " << mode;
        }
    }
}

}  // namespace
}  // namespace garvok
