// How the page's program time follows its clock while a recording plays at 1x to 8x, and the
// sounds it holds while it runs a recording unseen to a moment.

#include <gtest/gtest.h>

#include "platform/hosts/page/held_sounds.h"
#include "platform/hosts/page/page_pace.h"

namespace garvok {
namespace {

struct Pace {
    const char* what;
    Nanoseconds program_origin;
    Nanoseconds page_origin;
    int factor;
};

// A wait until a program time is a wait until the page time page_at gives: it never ends before
// the program's deadline, nor a nanosecond of the page's clock after it.
TEST(PagePace, AWaitOnThePagesClockEndsAtTheProgramsDeadlineNeverBefore) {
    const Pace paces[] = {
        {"1x from the start", 0, 250'000'000, 1},
        {"2x from a moment", 3'000'000'001, 9'000'000'000, 2},
        {"8x", 12'345'678'901, 777'777'777, 8},
        {"4x from a moment gone to", 600'000'000'000, 5'000'000'000, 4},
    };
    for (const Pace& pace : paces) {
        PagePace time;
        time.change(pace.program_origin, pace.page_origin, pace.factor);
        EXPECT_EQ(time.program_at(pace.page_origin), pace.program_origin) << pace.what;
        for (const Nanoseconds ahead : {Nanoseconds{1}, Nanoseconds{7}, Nanoseconds{56'338'133},
                                        Nanoseconds{1'000'000'003}}) {
            const Nanoseconds deadline = pace.program_origin + ahead;
            const Nanoseconds page = time.page_at(deadline);
            EXPECT_GE(time.program_at(page), deadline) << pace.what << " +" << ahead;
            EXPECT_LT(time.program_at(page - 1), deadline) << pace.what << " +" << ahead;
        }
        // The page's clock runs at 1/factor of the program's time.
        EXPECT_EQ(time.program_at(pace.page_origin + 1'000'000'000),
                  pace.program_origin + pace.factor * Nanoseconds{1'000'000'000})
            << pace.what;
    }
}

TEST(HeldSounds, KeepTheSoundsStillToComeAndCutOffOnesAsTheSpeakerDoes) {
    HeldSounds held;
    held.queued({100, 200, 440, false}, 50);
    held.queued({200, 300, 0, true}, 150);
    held.queued({300, 400, 880, false}, 250);  // the first is over by now: forgotten
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].start, 200);
    EXPECT_EQ(held[1].frequency, 880);
    // Cut off at 250: the rest ends there, the tone after it never plays.
    held.stopped(250);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].start, 200);
    EXPECT_EQ(held[0].end, 250);
}

TEST(HeldSounds, ANeverEndingQueueKeepsItsLatestSounds) {
    HeldSounds held;
    const auto queued = static_cast<Cycles>(HeldSounds::kKept) + 10;
    for (Cycles i = 0; i < queued; ++i) {
        held.queued({1000 + i, 100000 + i, 440, false}, 0);
    }
    ASSERT_EQ(held.size(), HeldSounds::kKept);
    EXPECT_EQ(held[0].start, 1010);
    EXPECT_EQ(held[HeldSounds::kKept - 1].start, 1000 + queued - 1);
}

}  // namespace
}  // namespace garvok
