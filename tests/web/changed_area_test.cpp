// The part of the screen a new picture changed, which is all the page draws again.

#include "platform/hosts/page/changed_area.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace garvok {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Change {
    const char* what;
    std::vector<std::pair<int, int>> pixels;  // x, y of each pixel changed
    ChangedArea area;
};

TEST(ChangedArea, IsTheSmallestRectangleHoldingEveryChangedPixel) {
    const Change changes[] = {
        {"nothing", {}, {}},
        {"one pixel", {{17, 42}}, {17, 42, 1, 1}},
        {"the first and the last", {{0, 0}, {kWidth - 1, kHeight - 1}}, {0, 0, kWidth, kHeight}},
        {"a column", {{140, 6}, {140, 100}, {140, 198}}, {140, 6, 1, 193}},
        {"two apart in one row", {{106, 50}, {140, 50}}, {106, 50, 35, 1}},
        {"corners of a box", {{200, 10}, {230, 60}, {210, 30}}, {200, 10, 31, 51}},
    };
    const std::vector<std::uint32_t> before(kWidth * kHeight, 0x555555);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        std::vector<std::uint32_t> after = before;
        for (const auto& [x, y] : change.pixels) {
            // One channel of the pixel is enough to count.
            after[static_cast<std::size_t>(y * kWidth + x)] ^= 0xFF;
        }
        EXPECT_EQ(changed_area(before, after, kWidth, kHeight), change.area);
    }
}

TEST(ChangedArea, LooksOnlyAtThePictureNotPastItsEnd) {
    // A 4 x 2 picture in buffers of the largest screen's size: what lies past it is not counted.
    std::vector<std::uint32_t> before(kWidth * kHeight, 0);
    std::vector<std::uint32_t> after = before;
    after[8] = 1;  // the first pixel after the picture's eight
    EXPECT_TRUE(changed_area(before, after, 4, 2).empty());
    after[5] = 0x01000000;  // its second row's second pixel, in its top byte
    EXPECT_EQ(changed_area(before, after, 4, 2), (ChangedArea{1, 1, 1, 1}));
}

// With the rectangle the display says was drawn, the smallest rectangle of the changes in it is
// found as before; nothing outside it is looked at.
TEST(ChangedArea, WithTheDrawnRectangleLooksOnlyWithinIt) {
    struct Case {
        const char* what;
        ScreenArea drawn;
        ChangedArea area;
    };
    // Changed: (106, 50), (140, 50) and (17, 150).
    const Case cases[] = {
        {"all of the screen", {0, 0, kWidth - 1, kHeight - 1}, {17, 50, 124, 101}},
        {"the row alone", {100, 50, 150, 50}, {106, 50, 35, 1}},
        {"one of its pixels", {120, 40, 200, 60}, {140, 50, 1, 1}},
        {"nothing", {}, {}},
        {"beyond the picture's edges", {-5, -5, kWidth + 9, kHeight + 9}, {17, 50, 124, 101}},
    };
    const std::vector<std::uint32_t> before(kWidth * kHeight, 0x555555);
    std::vector<std::uint32_t> after = before;
    for (const auto& [x, y] : {std::pair{106, 50}, {140, 50}, {17, 150}}) {
        after[static_cast<std::size_t>(y * kWidth + x)] ^= 0xFF;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(changed_area(before, after, kWidth, kHeight, c.drawn), c.area) << c.what;
    }
}

}  // namespace
}  // namespace garvok
