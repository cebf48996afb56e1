// A real host's clock: held, it stands still; released, it goes on from where it stood.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/real_host/host_clock.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

TEST(HostClock, StandsStillWhileHeldAndGoesOnFromThereWhenReleased) {
    HostClock clock;
    std::this_thread::sleep_for(5ms);
    clock.hold();
    EXPECT_TRUE(clock.held());
    const Nanoseconds held_at = clock.now();
    EXPECT_GE(held_at, 5'000'000);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(clock.now(), held_at);
    clock.hold();  // holding again changes nothing
    EXPECT_EQ(clock.now(), held_at);
    clock.release();
    EXPECT_FALSE(clock.held());
    const Nanoseconds released = clock.now();
    EXPECT_GE(released, held_at);
    EXPECT_LT(released, held_at + 200'000'000) << "the held stretch counted";
    // A moment of the clock maps to the steady clock past the held stretch.
    const auto target = clock.time_point(released + 2'000'000);
    std::this_thread::sleep_until(target);
    EXPECT_GE(clock.now(), released + 2'000'000);
}

TEST(HostClock, AClockMadeHeldReadsZeroUntilReleased) {
    HostClock clock{HostClock::Held{}};
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(clock.now(), 0);
    clock.release();
    std::this_thread::sleep_for(2ms);
    EXPECT_GE(clock.now(), 2'000'000);
    EXPECT_LT(clock.now(), 200'000'000) << "the held stretch counted";
}

}  // namespace

}  // namespace garvok
