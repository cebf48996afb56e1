/*
 * Drives a PresentSchedule with made-up times, so no test sleeps or opens a window. Each change is
 * marked dirty, then the schedule is asked whether it is due; only a due change is reported as
 * presented, and that moment starts the next interval. A table covers single changes and bursts,
 * and a last test the exact boundary.
 */
#include "platform/hosts/real_time/present_schedule.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace garvok {

namespace {

constexpr Nanoseconds kInterval = 16'666'666;  // 60 Hz
constexpr Nanoseconds ms(double milliseconds) {
    return static_cast<Nanoseconds>(milliseconds * 1'000'000.0);
}

// One drawing call (the screen changed) at `at`: shown at once if due, as the host does.
struct Change {
    double at_ms;
    bool shown_at_once;
    std::optional<double> pending_until_ms;  // when the change will be shown, if not at once
};

struct Case {
    const char* name;
    std::vector<Change> changes;
};

// The times in a case must ascend, since they share one schedule. In the burst, the pending moment
// stays 100 + 16.667 ms however many changes follow, so later ones cannot push it back.
const Case kCases[] = {
    {"the first change shows at once", {{0, true, {}}}},
    {"a burst shows its first change, the rest at the next refresh",
     {{100, true, {}}, {100.01, false, 116.667}, {100.02, false, 116.667}, {105, false, 116.667}}},
    {"a change a refresh later shows at once", {{100, true, {}}, {116.667, true, {}}}},
    {"changes a frame apart all show at once",
     {{0, true, {}}, {56.64, true, {}}, {113.28, true, {}}}},
    {"just under a refresh waits for it", {{50, true, {}}, {66.6, false, 66.667}}},
};

TEST(PresentSchedule, ShowsEachChangeByTheNextRefresh) {
    for (const Case& c : kCases) {
        PresentSchedule schedule(kInterval);
        int number = 0;
        for (const Change& change : c.changes) {
            ++number;
            const Nanoseconds at = ms(change.at_ms);
            schedule.mark_dirty();
            const bool due = schedule.due(at);
            EXPECT_EQ(due, change.shown_at_once) << c.name << ", change " << number;
            if (due) {
                schedule.presented(at);
                EXPECT_FALSE(schedule.next_present().has_value()) << c.name;
            } else {
                ASSERT_TRUE(schedule.next_present().has_value()) << c.name;
                ASSERT_TRUE(change.pending_until_ms.has_value()) << c.name;
                // The table rounds to a microsecond: 116.667 ms is 116,667,000 ns, while 100 ms
                // plus the interval is 116,666,666, so 1000 ns of slack absorbs the 334.
                EXPECT_NEAR(static_cast<double>(*schedule.next_present()),
                            static_cast<double>(ms(*change.pending_until_ms)), 1000.0)
                    << c.name << ", change " << number;
            }
        }
    }
}

TEST(PresentSchedule, AWaitAtTheRefreshShowsThePendingChange) {
    PresentSchedule schedule(kInterval);
    schedule.mark_dirty();
    schedule.presented(0);
    schedule.mark_dirty();
    // The boundary is inclusive: one nanosecond short waits, the full interval is due.
    EXPECT_FALSE(schedule.due(kInterval - 1));
    EXPECT_TRUE(schedule.due(kInterval));
    schedule.presented(kInterval);
    EXPECT_FALSE(schedule.dirty());
    // Time alone makes nothing due; without a new change even ten intervals later there is nothing
    // to show.
    EXPECT_FALSE(schedule.due(10 * kInterval));
}

}  // namespace

}  // namespace garvok
