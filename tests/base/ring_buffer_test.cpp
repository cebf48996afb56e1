// The fixed ring behind the type-ahead buffer and the speaker's queues: oldest first across the
// wrap, refusing a value when full, or dropping the oldest for a window of measures.

#include "platform/machine/base/ring_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace garvok {
namespace {

template <std::size_t N>
std::vector<int> held(const RingBuffer<int, N>& ring) {
    std::vector<int> values;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        values.push_back(ring[i]);
    }
    return values;
}

TEST(RingBuffer, KeepsOldestFirstAcrossTheWrapAndRefusesWhenFull) {
    RingBuffer<int, 3> ring;
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(ring.push(1));
    EXPECT_TRUE(ring.push(2));
    EXPECT_TRUE(ring.push(3));
    EXPECT_TRUE(ring.full());
    EXPECT_FALSE(ring.push(4));
    EXPECT_EQ(held(ring), (std::vector<int>{1, 2, 3}));
    ring.pop_front();
    ring.pop_front();
    EXPECT_TRUE(ring.push(4));
    EXPECT_TRUE(ring.push(5));  // these two sit at the start of the slots
    EXPECT_EQ(ring.front(), 3);
    EXPECT_EQ(held(ring), (std::vector<int>{3, 4, 5}));
    ring.keep_oldest(2);
    EXPECT_EQ(held(ring), (std::vector<int>{3, 4}));
    ring.keep_oldest(5);
    EXPECT_EQ(held(ring), (std::vector<int>{3, 4}));
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_TRUE(ring.push(6));
    EXPECT_EQ(held(ring), (std::vector<int>{6}));
}

TEST(RingBuffer, AWindowDropsItsOldestValue) {
    RingBuffer<int, 3> window;
    for (int value = 1; value <= 5; ++value) {
        window.push_dropping_oldest(value);
    }
    EXPECT_EQ(held(window), (std::vector<int>{3, 4, 5}));
    window[0] += 10;
    EXPECT_EQ(held(window), (std::vector<int>{13, 4, 5}));
}

}  // namespace
}  // namespace garvok
