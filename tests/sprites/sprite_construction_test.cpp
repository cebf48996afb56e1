// The sprites as the match set-up builds them: the two pictures pixel for pixel, the fill and
// colour counts, the halves and the stripe.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sprites/flood_fill.h"
#include "sprites/image_buffer.h"
#include "sprites/pen_path.h"
#include "sprites/sprite_construction.h"
#include "sprites/sprite_texts.h"
#include "tests/support/first_difference.h"
#include "tests/support/sprite_pictures.h"

namespace garvok {
namespace {

using test::DecodedImage;
using test::Picture;

int count_of(const Picture& picture, char value) {
    int count = 0;
    for (const std::string& row : picture) {
        count += static_cast<int>(std::count(row.begin(), row.end(), value));
    }
    return count;
}

// Starts inside out, left at 320 and right at -1, so that the first match replaces every edge;
// with no match the count stays 0 and left stays above right.
struct Bounds {
    int left = Display::kWidth;
    int right = -1;
    int top = Display::kHeight;
    int bottom = -1;
    int count = 0;
};

// Where the screen holds the value, and how many times.
Bounds bounds_of(const Display& display, std::uint8_t value, int x0, int y0, int x1, int y1) {
    Bounds bounds;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (display.pixel(x, y) == value) {
                // The braced values are all worked out from the old bounds before the assignment,
                // so no edge is compared with one already updated.
                bounds = {std::min(bounds.left, x), std::max(bounds.right, x),
                          std::min(bounds.top, y), std::max(bounds.bottom, y), bounds.count + 1};
            }
        }
    }
    return bounds;
}

// gtest builds a new fixture object for each test, so the screen and the image buffers carry
// nothing over and a test must call the builders it relies on.
class SpriteConstruction : public ::testing::Test {
protected:
    std::unique_ptr<Display> display = test::graphics_display();
    SpriteImages images;
};

TEST_F(SpriteConstruction, GarvokMatchesItsPicture) {
    build_animal(*display, images);
    const DecodedImage animal = test::decode(images.animal_image);
    EXPECT_EQ(animal.width, 33);
    EXPECT_EQ(animal.height, 26);
    EXPECT_TRUE(animal.padding_is_zero);
    EXPECT_TRUE(test::same_lines(test::read_fixture("animal_image.txt"), animal.rows));
    EXPECT_EQ(count_of(animal.rows, '3'), 275);
}

TEST_F(SpriteConstruction, CarMatchesItsPicture) {
    build_car(*display, images);
    const DecodedImage car = test::decode(images.car_image);
    EXPECT_EQ(car.width, 29);
    EXPECT_EQ(car.height, 45);
    EXPECT_TRUE(car.padding_is_zero);
    EXPECT_TRUE(test::same_lines(test::read_fixture("car_image.txt"), car.rows));
    EXPECT_EQ(count_of(car.rows, '3'), 443);
}

// Outline and fill share colour 3, so the pixels filled are the growth of the colour 3 count, and
// a gap in the outline would show as wider bounds.
TEST_F(SpriteConstruction, GarvokOutlineIsClosedForAFourConnectedFill) {
    display->clear_screen();
    for (const std::string_view text : kAnimalTexts) {
        draw_path(*display, text);
    }
    const Bounds outline = bounds_of(*display, 3, 0, 0, 319, 199);
    // No segment is clipped: the outline stays within columns 14 to 42, rows 6 to 22.
    EXPECT_GE(outline.left, 14);
    EXPECT_LE(outline.right, 42);
    EXPECT_GE(outline.top, 6);
    EXPECT_LE(outline.bottom, 22);
    flood_fill(*display, 21, 14, 3, -1);
    const Bounds filled = bounds_of(*display, 3, 0, 0, 319, 199);
    EXPECT_EQ(filled.count - outline.count, 160);
    EXPECT_EQ(filled.left, outline.left);  // nothing leaked out of the outline
    EXPECT_EQ(filled.right, outline.right);
}

TEST_F(SpriteConstruction, CarFillLeavesOnlyTheInteriorDark) {
    display->clear_screen();
    for (const std::string_view text : kCarTexts) {
        draw_path(*display, text);
    }
    const Bounds outline = bounds_of(*display, 3, 0, 0, 319, 199);
    EXPECT_GE(outline.left, 2);
    EXPECT_LE(outline.right, 28);
    EXPECT_GE(outline.top, 1);
    EXPECT_LE(outline.bottom, 41);
    // The box is a fence: the flood from (1, 1) covers what surrounds the car, and the pixels
    // still 0 inside the frame are those the outline encloses. The outline starts no further left
    // than column 2, so the seed point is clear of it.
    display->draw_box(0, 0, 40, 60);
    flood_fill(*display, 1, 1, -1, -1);
    const Bounds interior = bounds_of(*display, 0, 1, 1, 39, 59);
    EXPECT_EQ(interior.count, 447);
    EXPECT_GE(interior.left, 3);
    EXPECT_LE(interior.right, 27);
    EXPECT_GE(interior.top, 2);
    EXPECT_LE(interior.bottom, 40);
}

TEST_F(SpriteConstruction, ScratchImageIsTheCarBeforeInversion) {
    build_car(*display, images);
    const DecodedImage scratch = test::decode(images.scratch_image);
    Picture inverted = test::read_fixture("car_image.txt");
    for (std::string& row : inverted) {
        for (char& pixel : row) {
            // The fixture may hold only two values, since whatever is not '3' turns into '3'.
            pixel = pixel == '3' ? '.' : '3';
        }
    }
    EXPECT_TRUE(test::same_lines(inverted, scratch.rows));
    // The construction screen keeps the last drawing: the car at (1, 1).
    EXPECT_TRUE(test::same_lines(test::read_fixture("car_image.txt"),
                                 test::screen_picture(*display, 1, 1, 29, 45)));
}

// The two halves placed side by side, sharing one column, give the whole image.
TEST_F(SpriteConstruction, HalvesReproduceTheWholeImages) {
    build_animal(*display, images);
    build_car(*display, images);
    struct HalvesCase {
        const char* name;
        ConstImageBuffer whole;
        ConstImageBuffer left;
        ConstImageBuffer right;
        // The shared column makes each whole one pixel narrower than its halves together: 17 + 17
        // - 1 = 33 and 15 + 15 - 1 = 29. The right half therefore starts at half_width - 1, column
        // 16 or 14.
        int right_offset;
        int half_width;
    };
    const std::vector<HalvesCase> cases = {
        {"Garvok", images.animal_image, images.animal_left_image, images.animal_right_image, 16,
         17},
        {"car", images.car_image, images.car_left_image, images.car_right_image, 14, 15},
    };
    for (const HalvesCase& c : cases) {
        EXPECT_EQ(test::decode(c.left).width, c.half_width) << c.name;
        EXPECT_EQ(test::decode(c.right).width, c.half_width) << c.name;
        // Four pixels share a byte, so these columns, from 100 % 4 = 0 to 103 % 4 = 3, cover each
        // alignment of an image within a byte.
        for (const int x : {100, 101, 102, 103}) {
            auto whole = test::graphics_display();
            put_image(*whole, x, 50, c.whole, PutAction::Xor);
            auto halves = test::graphics_display();
            // Or, because both halves carry the shared column: with Xor a 3 drawn over a 3 would
            // turn into 0. The whole can use Xor as its screen is blank.
            put_image(*halves, x, 50, c.left, PutAction::Or);
            put_image(*halves, x + c.right_offset, 50, c.right, PutAction::Or);
            EXPECT_TRUE(test::same_pixels(test::screen_copy(*whole), test::screen_copy(*halves)))
                << c.name << " at " << x;
        }
    }
}

TEST_F(SpriteConstruction, StripeIsOneColumnOf193ColourThreePixels) {
    build_stripe(images);
    // Element 0 is the width in bits, two for each pixel, and element 1 the height in rows.
    EXPECT_EQ(images.stripe_image[0], 2);
    EXPECT_EQ(images.stripe_image[1], 193);
    // A row is one byte with its pixel in the top two bits, 0xC0, so an element holds two rows.
    // The 193 rows end in element 98; element 300 lies beyond them and shows that the buffer is
    // filled on past the picture.
    EXPECT_EQ(images.stripe_image[300], 0xC0C0);
    const DecodedImage stripe = test::decode(images.stripe_image);
    EXPECT_EQ(stripe.width, 1);
    EXPECT_TRUE(test::same_lines(Picture(193, "3"), stripe.rows));
    EXPECT_TRUE(stripe.padding_is_zero);
}

}  // namespace
}  // namespace garvok
