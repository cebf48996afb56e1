// The flood fill: exactly the 4-connected region of the seed, checked against a plain
// breadth-first fill on random screens; corners, edges, the colour defaults, and the bounded
// queue running out.

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "platform/machine/error.h"
#include "sprites/flood_fill.h"
#include "sprites/span_fill.h"
#include "tests/support/first_difference.h"
#include "tests/support/sprite_pictures.h"

namespace garvok {
namespace {

// The region of step-by-step 4-connected neighbours, pixel by pixel, with no spans.
void reference_fill(std::vector<std::uint8_t>& screen, int x, int y, std::uint8_t paint,
                    std::uint8_t border) {
    const auto at = [](int px, int py) { return static_cast<std::size_t>(py * 320 + px); };
    if (x < 0 || x >= 320 || y < 0 || y >= 200 || screen[at(x, y)] == border) {
        return;
    }
    std::vector<bool> reached(screen.size(), false);
    std::deque<std::pair<int, int>> waiting = {{x, y}};
    reached[at(x, y)] = true;
    while (!waiting.empty()) {
        const auto [px, py] = waiting.front();
        waiting.pop_front();
        screen[at(px, py)] = paint;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = px + dx;
            const int ny = py + dy;
            if (nx >= 0 && nx < 320 && ny >= 0 && ny < 200 && !reached[at(nx, ny)] &&
                screen[at(nx, ny)] != border) {
                reached[at(nx, ny)] = true;
                waiting.push_back({nx, ny});
            }
        }
    }
}

int count_of(const Display& display, std::uint8_t value) {
    int count = 0;
    for (const std::uint8_t pixel : display.pixel_plane()) {
        count += pixel == value;
    }
    return count;
}

using test::error_of;

// Random screens of noise, boxes and lines in a random mix of colours; fills with random
// seeds and colours, the paint differing from the border half of the time.
TEST(FloodFill, IsExactlyTheFourConnectedRegionOnRandomScreens) {
    std::mt19937 random(20240611);
    auto display = test::graphics_display();
    for (int screen = 0; screen < 300; ++screen) {
        std::uniform_int_distribution<int> colour(0, 3);
        const int density = std::uniform_int_distribution<int>(5, 70)(random);
        for (std::uint8_t& pixel : display->pixel_plane()) {
            pixel = std::uniform_int_distribution<int>(0, 99)(random) < density
                        ? static_cast<std::uint8_t>(colour(random))
                        : std::uint8_t{0};
        }
        const int lines = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < lines; ++i) {
            std::uniform_int_distribution<int> x(-20, 340);
            std::uniform_int_distribution<int> y(-20, 220);
            display->draw_line(x(random), y(random), x(random), y(random), colour(random));
        }
        const int seed_x = std::uniform_int_distribution<int>(0, 319)(random);
        const int seed_y = std::uniform_int_distribution<int>(0, 199)(random);
        const auto paint = static_cast<std::uint8_t>(colour(random));
        const auto border = random() % 2 ? paint : static_cast<std::uint8_t>(colour(random));

        std::vector<std::uint8_t> expected = test::screen_copy(*display);
        reference_fill(expected, seed_x, seed_y, paint, border);
        flood_fill(*display, seed_x, seed_y, paint, border);
        ASSERT_TRUE(test::same_pixels(expected, test::screen_copy(*display)))
            << "screen " << screen << " seed " << seed_x << "," << seed_y << " paint " << int{paint}
            << " border " << int{border};
    }
}

// A diagonal wall of single pixels: the two sides touch only at corners and stay apart; the
// upper one reaches the top and right edges and is filled up to them.
TEST(FloodFill, RegionsTouchingOnlyAtCornersStayApart) {
    auto display = test::graphics_display();
    for (int i = 0; i < 200; ++i) {
        display->write_pixel(i, i, 3);
    }
    flood_fill(*display, 5, 0, 3, 3);
    int upper = 0;
    int lower_painted = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            upper += x > y && display->pixel(x, y) == 3;
            lower_painted += x < y && display->pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(upper, 200 * 319 - 199 * 200 / 2);
    EXPECT_EQ(lower_painted, 0);
}

TEST(FloodFill, AnEmptyScreenIsFilledToEveryEdge) {
    auto display = test::graphics_display();
    flood_fill(*display, 319, 199);
    EXPECT_EQ(count_of(*display, 3), 320 * 200);
}

TEST(FloodFill, SeedOnTheBorderColourOrOffTheScreenPaintsNothing) {
    auto display = test::graphics_display();
    test::fill_with_pattern(*display, 7);
    display->write_pixel(50, 50, 2);
    const std::vector<std::uint8_t> before = test::screen_copy(*display);
    flood_fill(*display, 50, 50, 1, 2);
    flood_fill(*display, -1, 50, 3, 3);
    flood_fill(*display, 50, 200, 3, 3);
    EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)));
}

// A box with a colour-1 pixel inside it.
TEST(FloodFill, ColourDefaults) {
    struct DefaultCase {
        int box;
        int paint;
        int border;
        std::uint8_t inside;   // what the inside turns to
        std::uint8_t outside;  // what the screen outside the box turns to
    };
    const std::vector<DefaultCase> cases = {
        {2, -1, 2, 3, 0},   // paint -1 is 3
        {3, -1, -1, 3, 0},  // border -1 is the paint
        {2, -1, -1, 3, 3},  // ... so a box of another colour does not stop the fill
        {2, 7, 2, 3, 0},    // a colour above 3 counts as 3
        {3, 2, 200, 2, 0},
    };
    for (const DefaultCase& c : cases) {
        auto display = test::graphics_display();
        display->draw_box(10, 10, 20, 20, c.box);
        display->write_pixel(12, 12, 1);
        flood_fill(*display, 15, 15, c.paint, c.border);
        EXPECT_EQ(display->pixel(15, 15), c.inside) << c.paint << "," << c.border;
        EXPECT_EQ(display->pixel(12, 12), c.inside) << c.paint << "," << c.border;
        EXPECT_EQ(display->pixel(100, 100), c.outside) << c.paint << "," << c.border;
    }
}

TEST(FloodFill, ColoursOutsideTheByteRangeAreRefused) {
    auto display = test::graphics_display();
    EXPECT_EQ(error_of([&] { flood_fill(*display, 5, 5, 256, 3); }), 5);
    EXPECT_EQ(error_of([&] { flood_fill(*display, 5, 5, 3, -2); }), 5);
    EXPECT_EQ(count_of(*display, 0), 320 * 200);
}

// 160 teeth one pixel wide hang from the top row: the fill has them all waiting at once.
TEST(FloodFill, AnOverflowingQueueRaisesError7AndChangesNothing) {
    auto display = test::graphics_display();
    for (int x = 1; x < 320; x += 2) {
        display->draw_line(x, 1, x, 199, 3);
    }
    display->pen().place_at(1, 2);
    const std::vector<std::uint8_t> before = test::screen_copy(*display);
    EXPECT_EQ(error_of([&] { flood_fill_with_queue(*display, 0, 0, 3, 3, 100); }), 7);
    EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)));
    EXPECT_EQ(display->pen().pen_x, 1);
    EXPECT_EQ(display->pen().pen_y, 2);
    EXPECT_EQ(error_of([&] { flood_fill_with_queue(*display, 0, 0, 3, 3, 0); }), 7);

    flood_fill(*display, 0, 0, 3, 3);  // the game's queue holds them
    EXPECT_EQ(count_of(*display, 3), 320 * 200);
}

}  // namespace
}  // namespace garvok
