#include "platform/hosts/speaker/sample_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace garvok {

namespace {

constexpr std::int64_t kBuffer = 480;  // samples a callback, 10 ms

struct Position {
    Cycles cycles;
    std::int64_t whole;
    double fraction;
};

// Timeline instants in, sample positions out: cycles x 48000 / 1193182, exactly, however far
// into the run. A one-tick tone is 67584 cycles; an hour of one-tick frames is 63559 of them.
const Position kPositions[] = {
    {0, 0, 0.0},
    {1193182, 48000, 0.0},
    {2048, 82, 0.38810173133687903},
    {67584, 2718, 0.8073571341170082},
    {3600 * 1193182LL, 172800000, 0.0},
    {67584LL * 63559, 172804676, 0.8120873429200239},
    {1'000'000'000'007LL, 40228565298, 0.7859354230955545},
};

TEST(SampleClock, MapsTimelineInstantsToExactSamplePositions) {
    const SampleClock clock;
    for (const Position& p : kPositions) {
        const SamplePosition at = clock.position_of(p.cycles);
        EXPECT_EQ(at.whole, p.whole) << p.cycles;
        EXPECT_NEAR(at.fraction, p.fraction, 1e-12) << p.cycles;
    }
}

// A simulated device: callbacks of kBuffer samples; the device's clock runs `rate` times as
// fast as the host's; `late` delays some callbacks the way a busy system does.
struct Device {
    double rate = 1.0;
    Nanoseconds start = 5'000'000'000;
    std::int64_t callbacks = 0;

    Cycles time_of(std::int64_t callback, Nanoseconds late) const {
        const double ns = static_cast<double>(start) +
                          static_cast<double>(callback * kBuffer) * 1e9 / 48000.0 / rate;
        return ns_to_cycles_floor(static_cast<Nanoseconds>(ns) + late);
    }
};

// Settling: the device fills its buffers with a burst of callbacks, then asks at its own pace.
// The offset is fixed so that the steady callbacks render exactly the lag behind the timeline.
TEST(SampleClock, SettlesTheLagAfterTheStartingBurst) {
    SampleClock clock;
    const Device device;
    const Cycles burst_time = device.time_of(0, 0);
    std::int64_t next = 0;
    for (int i = 0; i < 4; ++i, next += kBuffer) {
        clock.observe(burst_time, next);
    }
    for (std::int64_t k = 1; k < 200; ++k, next += kBuffer) {
        clock.observe(device.time_of(k, 0), next);
        EXPECT_GE(clock.last_lag(), SampleClock::kLagSamples - 1) << k;
        EXPECT_LE(clock.last_lag(), SampleClock::kLagSamples + 1) << k;
    }
    EXPECT_TRUE(clock.settled());
}

// With a device that keeps time, late callbacks do not move the offset: the latency is constant.
TEST(SampleClock, KeepsTheOffsetFixedWhenTheDeviceKeepsTime) {
    SampleClock clock;
    const Device device;
    std::int64_t next = 0;
    std::int64_t settled_offset = 0;
    for (std::int64_t k = 0; k < 100000; ++k, next += kBuffer) {
        const Nanoseconds late = (k % 7 == 3) ? 3'000'000 : (k % 13 == 5 ? 9'000'000 : 0);
        clock.observe(device.time_of(k, late), next);
        if (k == SampleClock::kSettlingCallbacks) {
            settled_offset = clock.offset();
        }
        if (k > SampleClock::kSettlingCallbacks) {
            ASSERT_EQ(clock.offset(), settled_offset) << k;
        }
    }
}

// A device whose clock runs 0.05 % fast or slow for an hour: the lag stays within the tolerance
// instead of growing by 1.8 seconds.
TEST(SampleClock, FollowsADeviceClockThatDriftsForAnHour) {
    for (const double rate : {1.0005, 0.9995}) {
        SampleClock clock;
        const Device device{rate};
        std::int64_t next = 0;
        std::int64_t smallest = SampleClock::kLagSamples;
        std::int64_t largest = SampleClock::kLagSamples;
        const std::int64_t hour = 3600 * 48000 / kBuffer;
        for (std::int64_t k = 0; k < hour; ++k, next += kBuffer) {
            const Nanoseconds late = (k % 5 == 0) ? 2'000'000 : 0;
            clock.observe(device.time_of(k, late), next);
            if (k > 200 && late == 0) {
                smallest = std::min(smallest, clock.last_lag());
                largest = std::max(largest, clock.last_lag());
            }
        }
        // The window of callbacks the lag is judged over trails the drift by a few samples.
        const std::int64_t trail = 16;
        EXPECT_GE(smallest, SampleClock::kLagSamples - SampleClock::kDriftTolerance - trail)
            << rate;
        EXPECT_LE(largest, SampleClock::kLagSamples + SampleClock::kDriftTolerance + trail) << rate;
    }
}

}  // namespace

}  // namespace garvok
