/*
 * Checks when the mouse pointer shows, at times the table makes up, so that no window, mouse or
 * clock takes part. Each case makes its own FullscreenPointer, tells it the window's changes and
 * the mouse's moves in order, and then asks about one instant: whether the pointer shows, and when
 * that answer next changes without a further event.
 */
#include "platform/hosts/window/fullscreen_pointer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace garvok {

namespace {

constexpr Nanoseconds kMs = 1'000'000;
// One case asks 100 ms after a move and expects the pointer still shown, so it holds only while
// kRest is longer than 100 ms.
constexpr Nanoseconds kRest = FullscreenPointer::kRest;

// The window's state and the mouse's moves, each at its time; then whether the pointer shows at
// `at`, and when it next changes by itself.
TEST(FullscreenPointer, ShowsInAWindowAndInFullscreenOnlyWhileTheMouseMoves) {
    struct Step {
        Nanoseconds at;
        enum { Fullscreen, Windowed, Moved } what;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        Nanoseconds at;
        bool shown;
        std::optional<Nanoseconds> next_change;
    } cases[] = {
        {"in a window", {}, 0, true, std::nullopt},
        {"in a window, the mouse at rest long", {{0, Step::Moved}}, 10 * kRest, true, std::nullopt},
        {"gone fullscreen: at once",
         {{100 * kMs, Step::Fullscreen}},
         100 * kMs,
         false,
         std::nullopt},
        {"fullscreen, the mouse moved",
         {{0, Step::Fullscreen}, {300 * kMs, Step::Moved}},
         300 * kMs,
         true,
         300 * kMs + kRest},
        {"fullscreen, the mouse moving on",
         {{0, Step::Fullscreen}, {300 * kMs, Step::Moved}, {1300 * kMs, Step::Moved}},
         300 * kMs + kRest,
         true,
         1300 * kMs + kRest},
        {"fullscreen, the mouse at rest",
         {{0, Step::Fullscreen}, {300 * kMs, Step::Moved}},
         300 * kMs + kRest,
         false,
         std::nullopt},
        {"a move in a window does not count in fullscreen",
         {{0, Step::Moved}, {10 * kMs, Step::Fullscreen}},
         20 * kMs,
         false,
         std::nullopt},
        {"back in a window while shown",
         {{0, Step::Fullscreen}, {300 * kMs, Step::Moved}, {400 * kMs, Step::Windowed}},
         400 * kMs + 10 * kRest,
         true,
         std::nullopt},
        {"fullscreen told again changes nothing",
         {{0, Step::Fullscreen}, {300 * kMs, Step::Moved}, {400 * kMs, Step::Fullscreen}},
         400 * kMs,
         true,
         300 * kMs + kRest},
    };
    for (const auto& c : cases) {
        FullscreenPointer pointer;
        for (const Step& step : c.steps) {
            if (step.what == Step::Moved) {
                pointer.moved(step.at);
            } else {
                // Only a move hands its time to the pointer; a change of the window's state is
                // told without one, so the time of such a step is there for the reader.
                pointer.set_fullscreen(step.what == Step::Fullscreen);
            }
        }
        // The rest ends exactly at kRest: moved at 300 ms, the pointer is already hidden at 300 ms
        // + kRest, the very time next_change gave beforehand.
        EXPECT_EQ(pointer.shown(c.at), c.shown) << c.name;
        EXPECT_EQ(pointer.next_change(c.at), c.next_change) << c.name;
    }
}

}  // namespace

}  // namespace garvok
