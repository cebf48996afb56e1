// Rounding to nearest with halves to even, the machine's store of a real into an integer: the
// same results in every floating-point rounding mode.

#include "platform/rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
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

}  // namespace
}  // namespace garvok
