// A real host's clock: held, it stands still; released, it goes on from where it stood.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/hosts/real_time/host_clock.h"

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

Nanoseconds steady_ns(HostClock::Clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// At each pace the clock runs that many times the steady clock, and the moment a host sleeps
// until to reach a reading follows it: each bound comes from steady readings taken around the
// clock's, so no scheduling delay can break it.
TEST(HostClock, RunsAtItsPaceAndItsMomentsFollowIt) {
    for (const int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE("at " + std::to_string(factor) + "x");
        HostClock clock;
        clock.set_pace(factor, false);
        EXPECT_FALSE(clock.paused());
        const auto before_first = HostClock::Clock::now();
        const Nanoseconds first = clock.now();
        const auto after_first = HostClock::Clock::now();
        std::this_thread::sleep_for(20ms);
        const auto before_second = HostClock::Clock::now();
        const Nanoseconds second = clock.now();
        const auto after_second = HostClock::Clock::now();
        EXPECT_GE(second - first,
                  factor * steady_ns(before_second) - factor * steady_ns(after_first));
        EXPECT_LE(second - first,
                  factor * steady_ns(after_second) - factor * steady_ns(before_first));

        const Nanoseconds ahead = 80'000'000;
        const auto before = HostClock::Clock::now();
        const Nanoseconds reading = clock.now();
        const HostClock::Clock::time_point reached = clock.time_point(reading + ahead);
        const auto after = HostClock::Clock::now();
        EXPECT_GE(steady_ns(reached), steady_ns(before) + ahead / factor);
        EXPECT_LE(steady_ns(reached), steady_ns(after) + ahead / factor + 1);
        std::this_thread::sleep_until(reached);
        EXPECT_GE(clock.now(), reading + ahead);
        const std::optional<Nanoseconds> left = clock.steady_until(reading + ahead);
        ASSERT_TRUE(left.has_value());
        EXPECT_EQ(*left, 0) << "reached already";
    }
}

// Paused, the clock stands still and reaches no moment; going on, at any pace, it goes on from
// where it stood. The host's own hold stands apart: a paused clock released from a hold still
// stands.
TEST(HostClock, PausedItStandsStillAndGoesOnFromWhereItStood) {
    HostClock clock;
    std::this_thread::sleep_for(5ms);
    clock.set_pace(1, true);
    EXPECT_TRUE(clock.paused());
    const Nanoseconds paused_at = clock.now();
    EXPECT_FALSE(clock.steady_until(paused_at + 1).has_value());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(clock.now(), paused_at);
    clock.hold();
    clock.release();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(clock.now(), paused_at) << "the hold's release does not end the pause";
    clock.set_pace(4, false);
    const Nanoseconds going_on = clock.now();
    EXPECT_GE(going_on, paused_at);
    EXPECT_LT(going_on, paused_at + 100'000'000) << "the paused stretch counted";
    clock.hold();
    const Nanoseconds held_at = clock.now();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(clock.now(), held_at) << "held at 4x";
}

// A pause that comes late (the host busy between the wait that brought the key and its
// handling) stands at the program's time, which the clock had passed, at every pace; going on,
// the clock goes on from there. A later reading is no pause point: the clock never jumps ahead.
TEST(HostClock, APauseStandsAtTheProgramsTimeThoughTheClockHadPassedIt) {
    for (const int factor : {1, 2, 8}) {
        SCOPED_TRACE("at " + std::to_string(factor) + "x");
        HostClock clock;
        clock.set_pace(factor, false);
        std::this_thread::sleep_for(5ms);
        const Nanoseconds program_time = clock.now();
        std::this_thread::sleep_for(30ms);  // the key handled late
        clock.set_pace(factor, true, program_time);
        EXPECT_EQ(clock.now(), program_time);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(clock.now(), program_time);
        clock.set_pace(factor, false, clock.now());
        const Nanoseconds going_on = clock.now();
        EXPECT_GE(going_on, program_time);
        EXPECT_LT(going_on, program_time + factor * 30'000'000) << "the paused stretch counted";
    }
    HostClock clock;
    std::this_thread::sleep_for(5ms);
    const Nanoseconds before = clock.now();
    clock.set_pace(1, true, before + 1'000'000'000);
    EXPECT_LT(clock.now(), before + 1'000'000'000);
}

// The speaker's thread reads the clock while the host's thread changes its pace and holds it: it
// never sees the clock go back, as it would if it read half of a change.
TEST(HostClock, AnotherThreadNeverSeesItGoBackWhileItsPaceChanges) {
    HostClock clock;
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::atomic<long> backwards{0};
    std::thread reader([&] {
        Nanoseconds last = clock.now();
        reading.store(true);
        while (!done.load()) {
            const Nanoseconds now = clock.now();
            if (now < last) {
                backwards.fetch_add(1);
            }
            last = now;
        }
    });
    while (!reading.load()) {
        std::this_thread::yield();
    }
    // A race, so run long enough to meet it often: a clock that could go back did so in most
    // runs of this many changes.
    for (int change = 0; change < 200000; ++change) {
        clock.set_pace(1 << (change % 4), change % 7 == 0);
        if (change % 5 == 0) {
            clock.hold();
        } else {
            clock.release();
        }
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(backwards.load(), 0);
}

}  // namespace

}  // namespace garvok
