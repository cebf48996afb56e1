// Image buffers and the pixel services: the buffer's byte layout, the capacity check, placement
// under the five actions at any column, the bounds check, and where each service leaves the pen.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/machine/error.h"
#include "sprites/flood_fill.h"
#include "sprites/image_buffer.h"
#include "sprites/sprite_construction.h"
#include "tests/support/first_difference.h"
#include "tests/support/sprite_pictures.h"

namespace garvok {
namespace {

using test::error_of;

// An image built from its pixels by the byte layout, with every padding bit set, so that a
// placement that lets padding through shows it.
std::vector<std::uint16_t> encoded(int width, int height, const std::vector<std::uint8_t>& pixels) {
    // Four pixels share a byte, so a row takes the width divided by four, rounded up: 29 pixels
    // need 8 bytes, and 45 such rows after the 4 header bytes make 364 bytes, or 182 elements.
    const int row_length = (width + 3) / 4;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(4 + height * row_length), 0xFF);
    // The header holds the width in bits, two for each pixel, and then the height in rows, both
    // low byte first. A 29 x 45 image starts with 58, 0, 45, 0.
    bytes[0] = static_cast<std::uint8_t>(2 * width);
    bytes[1] = static_cast<std::uint8_t>((2 * width) >> 8);
    bytes[2] = static_cast<std::uint8_t>(height);
    bytes[3] = static_cast<std::uint8_t>(height >> 8);
    for (int r = 0; r < height; ++r) {
        for (int i = 0; i < width; ++i) {
            const auto at = static_cast<std::size_t>(4 + r * row_length + i / 4);
            // The leftmost pixel of a byte sits in its top two bits. Pixel 28 of a row is in that
            // row's byte 7 at shift 6, which leaves the six bits below it as padding.
            const int shift = 6 - 2 * (i % 4);
            const std::uint8_t value = pixels[static_cast<std::size_t>(r * width + i)];
            // The pixel's two bits are cleared before its value is put in, because the bytes start
            // as 0xFF and an OR alone would leave every pixel at 3. Values must be 0 to 3, or they
            // would spill into the neighbouring pixels.
            bytes[at] = static_cast<std::uint8_t>((bytes[at] & ~(3 << shift)) | (value << shift));
        }
    }
    // The element count is rounded up, so an image with an odd number of bytes, such as 1 x 3 with
    // 7, gets a last element whose high half stays zero.
    std::vector<std::uint16_t> elements((bytes.size() + 1) / 2, 0);
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        // Even bytes go to the low half of an element and odd bytes to the high half, whatever the
        // byte order of the machine running the test.
        elements[b / 2] = static_cast<std::uint16_t>(elements[b / 2] | bytes[b] << (8 * (b % 2)));
    }
    return elements;
}

// A 29 x 45 image whose pixels run through all four colours.
std::vector<std::uint8_t> car_sized_pixels() {
    std::vector<std::uint8_t> pixels(29 * 45);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Along a row the colours go 0, 3, 2, 1 and repeat, so horizontal neighbours always differ
        // and a placement that is off by one column shows up.
        pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 29) % 4);
    }
    return pixels;
}

// Each test gets its own display, already in graphics mode when SetUp runs, and the fixed seed
// gives all of them the same starting picture. Tests that need particular pixels write them over
// that pattern.
class ImageBuffers : public ::testing::Test {
protected:
    void SetUp() override { test::fill_with_pattern(*display, 12345); }
    std::unique_ptr<Display> display = test::graphics_display();
};

TEST_F(ImageBuffers, CaptureLaysOutHeaderAndRowsByteByByte) {
    display->write_pixel(1, 1, 2);  // pixel 0 of row 0: bits 7-6 of byte 4
    display->write_pixel(2, 1, 1);  // pixel 1: bits 5-4
    display->write_pixel(3, 1, 0);
    display->write_pixel(4, 1, 3);   // pixel 3: bits 1-0
    display->write_pixel(29, 1, 3);  // pixel 28: the top bits of the row's eighth byte
    display->write_pixel(30, 1, 3);  // just outside: must not reach the padding
    // 182 elements is the exact size of a 29 x 45 image: 2 for the header and 45 rows of 4.
    std::array<std::uint16_t, 182> image{};
    capture_image(*display, 1, 1, 29, 45, image);
    EXPECT_EQ(image[0], 58);
    EXPECT_EQ(image[1], 45);
    // Element 2 holds bytes 4 and 5, so its low half is the first byte of row 0.
    EXPECT_EQ(image[2] & 0xFF, 0x93);  // 10 01 00 11
    // Had the pixel at column 30 leaked into the padding, this byte would be 0xF0 instead of 0xC0.
    EXPECT_EQ(image[5] >> 8, 0xC0);    // byte 11: pixel 28 then six padding bits
    const test::DecodedImage decoded = test::decode(image);
    EXPECT_TRUE(decoded.padding_is_zero);
    EXPECT_TRUE(test::same_lines(test::screen_picture(*display, 1, 1, 29, 45), decoded.rows));
}

TEST_F(ImageBuffers, CornersInEitherOrderGiveTheSameBuffer) {
    std::array<std::uint16_t, 182> forward{};
    std::array<std::uint16_t, 182> backward{};
    capture_image(*display, 1, 1, 29, 45, forward);
    capture_image(*display, 29, 45, 1, 1, backward);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(display->pen().pen_x, 1);  // the second corner as passed
    EXPECT_EQ(display->pen().pen_y, 1);
    std::array<std::uint16_t, 182> mixed{};
    // Here only the x coordinates are swapped, so each axis has to be put in order by itself and
    // not just the corners as a pair.
    capture_image(*display, 29, 1, 1, 45, mixed);
    EXPECT_EQ(forward, mixed);
}

TEST_F(ImageBuffers, OnePixelWideCaptureHasOneByteRowsWithZeroPadding) {
    std::array<std::uint16_t, 8> image{};
    // Filling with ones makes both kinds of mistake visible: padding the capture fails to clear,
    // and bytes it writes past its end.
    image.fill(0xFFFF);
    display->write_pixel(100, 10, 1);
    display->write_pixel(100, 11, 3);
    display->write_pixel(100, 12, 2);
    // The column to the right is all 3, so any of it that got into the one-pixel rows would set
    // padding bits.
    display->write_pixel(101, 10, 3);
    display->write_pixel(101, 11, 3);
    display->write_pixel(101, 12, 3);
    capture_image(*display, 100, 10, 100, 12, image);
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image[1], 3);
    EXPECT_EQ(image[2], 0xC040);  // rows 0 and 1: 01 000000, 11 000000
    // The image is 4 header bytes and 3 one-byte rows, 7 in all, so it ends in the middle of this
    // element and the high half must keep its old 0xFF.
    EXPECT_EQ(image[3], 0xFF80);  // row 2: 10 000000; its high half is not the image's
    EXPECT_EQ(image[4], 0xFFFF);  // beyond the image: untouched
}

TEST_F(ImageBuffers, CaptureNeedsRoomForTheWholeImage) {
    // One element short of the 182 needed. The buffer must come back unchanged, so the size has to
    // be checked before even the header is written.
    std::vector<std::uint16_t> small(181, 0xABCD);
    EXPECT_EQ(error_of([&] { capture_image(*display, 1, 1, 29, 45, small); }), 5);
    EXPECT_EQ(small, std::vector<std::uint16_t>(181, 0xABCD));
    EXPECT_EQ(error_of([&] { capture_image(*display, 0, 0, 0, 0, ImageBuffer{}); }), 5);

    // The vector has one element more than the span passed on, and that extra element shows
    // whether the capture stays within the room it was given.
    std::vector<std::uint16_t> exact(183, 0xABCD);
    EXPECT_EQ(
        error_of([&] { capture_image(*display, 1, 1, 29, 45, ImageBuffer(exact).first(182)); }), 0);
    EXPECT_EQ(exact[182], 0xABCD);
}

TEST_F(ImageBuffers, PlacementMustLieWhollyOnTheScreen) {
    const std::vector<std::uint16_t> image = encoded(29, 45, car_sized_pixels());
    const std::vector<std::uint16_t> empty_width = {0, 5, 0, 0};
    const std::vector<std::uint16_t> empty_height = {2, 0, 0, 0};
    struct Placement {
        int x;
        int y;
        const std::vector<std::uint16_t>* image;
        int error;
    };
    // The limits follow from the image size: 291 + 29 = 320 and 155 + 45 = 200 just fit, and one
    // more in either direction does not. A width or height of zero is refused even at the origin.
    const std::vector<Placement> cases = {
        {291, 0, &image, 0}, {292, 0, &image, 5}, {-1, 0, &image, 5},      {0, 155, &image, 0},
        {0, 156, &image, 5}, {0, -1, &image, 5},  {0, 0, &empty_width, 5}, {0, 0, &empty_height, 5},
    };
    for (const Placement& c : cases) {
        // The screen and pen are set anew for each case, since a placement that succeeds changes
        // both and a refused one must leave both as they were.
        test::fill_with_pattern(*display, 99);
        display->pen().place_at(7, 7);
        const std::vector<std::uint8_t> before = test::screen_copy(*display);
        EXPECT_EQ(error_of([&] { put_image(*display, c.x, c.y, *c.image, PutAction::Copy); }),
                  c.error)
            << c.x << "," << c.y;
        if (c.error != 0) {
            EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)))
                << c.x << "," << c.y;
            EXPECT_EQ(display->pen().pen_x, 7);
        } else {
            EXPECT_EQ(display->pixel(c.x + 28, c.y + 44), car_sized_pixels().back());
        }
    }
    // The header announces 29 x 45, which takes 182 elements, but only 3 are there. The position
    // is valid, so the error comes from the buffer's length.
    const std::vector<std::uint16_t> header_only = {58, 45, 0};
    EXPECT_EQ(error_of([&] { put_image(*display, 0, 0, header_only, PutAction::Copy); }), 5);
}

// Works out one pixel from the screen's old value s and the image's value p. Invert and Copy
// ignore s; Invert turns an image pixel of 1 into 2, as 3 - 1.
std::uint8_t expected_result(PutAction action, std::uint8_t s, std::uint8_t p) {
    switch (action) {
        case PutAction::Or: return static_cast<std::uint8_t>(s | p);
        case PutAction::And: return static_cast<std::uint8_t>(s & p);
        case PutAction::Invert: return static_cast<std::uint8_t>(3 - p);
        case PutAction::Copy: return p;
        case PutAction::Xor: return static_cast<std::uint8_t>(s ^ p);
    }
    return s;
}

// Pixel i lands exactly on column x + i whatever x's remainder by 4, padding never shows, and
// no pixel outside the rectangle changes, under every action.
TEST_F(ImageBuffers, EveryActionAtEveryRemainderTouchesExactlyTheRectangle) {
    const std::vector<std::uint8_t> pixels = car_sized_pixels();
    const std::vector<std::uint16_t> image = encoded(29, 45, pixels);
    // These columns leave remainders 0, 1, 2 and 3 when divided by 4, so the image's pixels meet
    // the screen at each possible position within a group of four.
    for (const int x : {104, 105, 106, 147}) {
        for (const PutAction action :
             {PutAction::Or, PutAction::And, PutAction::Invert, PutAction::Copy, PutAction::Xor}) {
            test::fill_with_pattern(*display, static_cast<std::uint32_t>(x));
            const std::vector<std::uint8_t> before = test::screen_copy(*display);
            put_image(*display, x, 20, image, action);
            // Mismatches are counted over all 64,000 pixels and checked once, so a bad placement
            // gives one message for its column and action instead of thousands.
            int wrong = 0;
            for (int y = 0; y < Display::kHeight; ++y) {
                for (int sx = 0; sx < Display::kWidth; ++sx) {
                    const std::uint8_t s = before[static_cast<std::size_t>(y * 320 + sx)];
                    const bool inside = sx >= x && sx < x + 29 && y >= 20 && y < 65;
                    const std::uint8_t expected =
                        inside ? expected_result(
                                     action, s,
                                     pixels[static_cast<std::size_t>((y - 20) * 29 + sx - x)])
                               : s;
                    wrong += display->pixel(sx, y) != expected;
                }
            }
            EXPECT_EQ(wrong, 0) << "x " << x << " action " << static_cast<int>(action);
        }
    }
}

TEST_F(ImageBuffers, XorTwiceRestoresAndCopyOfAFreshCaptureChangesNothing) {
    const std::vector<std::uint8_t> before = test::screen_copy(*display);
    std::array<std::uint16_t, 182> image{};
    capture_image(*display, 200, 100, 228, 144, image);

    // Column 201 is one off the captured column 200, so the XOR is also undone when the image's
    // pixels sit differently within their bytes than when captured.
    put_image(*display, 201, 150, image, PutAction::Xor);
    // Without this check, a placement that did nothing at all would pass the restore test below.
    EXPECT_FALSE(test::screen_copy(*display) == before);
    put_image(*display, 201, 150, image, PutAction::Xor);
    EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)));

    put_image(*display, 200, 100, image, PutAction::Copy);
    EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)));

    // The image still holds the original pixels of this very rectangle, and the screen has been
    // restored, so each result is 3 minus the pixel's old value.
    put_image(*display, 200, 100, image, PutAction::Invert);
    for (int y = 100; y <= 144; ++y) {
        for (int x = 200; x <= 228; ++x) {
            ASSERT_EQ(display->pixel(x, y), 3 - before[static_cast<std::size_t>(y * 320 + x)]);
        }
    }
}

TEST_F(ImageBuffers, StripeXorSwapsColoursOfExactlyItsColumn) {
    SpriteImages images;
    build_stripe(images);
    const std::vector<std::uint8_t> before = test::screen_copy(*display);
    put_image(*display, 140, 6, images.stripe_image, PutAction::Xor);
    int changed = 0;
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            const std::uint8_t s = before[static_cast<std::size_t>(y * 320 + x)];
            const bool in_stripe = x == 140 && y >= 6 && y <= 198;
            // XOR with 3 swaps 0 with 3 and 1 with 2. No colour maps to itself, so all 193 pixels
            // from row 6 to row 198 must change, which the count below confirms.
            EXPECT_EQ(display->pixel(x, y), in_stripe ? s ^ 3 : s) << x << "," << y;
            changed += display->pixel(x, y) != s;
        }
    }
    EXPECT_EQ(changed, 193);
}

TEST_F(ImageBuffers, SinglePixelsOffTheScreenAreIgnoredAndHighColoursCountAsThree) {
    const std::vector<std::uint8_t> before = test::screen_copy(*display);
    set_pixel(*display, 320, 0, 3);
    set_pixel(*display, 0, -1, 3);
    reset_pixel(*display, -5, 300);
    EXPECT_TRUE(test::same_pixels(before, test::screen_copy(*display)));
    EXPECT_EQ(display->pen().pen_x, -5);  // the pen still goes to the point passed
    EXPECT_EQ(display->pen().pen_y, 300);

    for (const int colour : {4, 5, 255}) {
        // The pixel is cleared first, so a 3 left by the previous colour cannot pass for the
        // result of this one.
        set_pixel(*display, 10, 10, 0);
        set_pixel(*display, 10, 10, colour);
        EXPECT_EQ(display->pixel(10, 10), 3) << colour;
    }
    reset_pixel(*display, 10, 10);
    EXPECT_EQ(display->pixel(10, 10), 0);
}

// Each service leaves the pen at its point with both remainders one half; the colour is the
// one it used (0 for reset_pixel), or unchanged for capture and placement.
TEST_F(ImageBuffers, EachServiceLeavesThePenAtItsPoint) {
    std::array<std::uint16_t, 182> image{};
    capture_image(*display, 0, 0, 28, 44, image);
    struct PenCase {
        const char* service;
        std::function<void()> call;
        int pen_x;
        int pen_y;
        int colour;
    };
    const std::vector<PenCase> cases = {
        {"capture", [&] { capture_image(*display, 29, 45, 1, 1, image); }, 1, 1, 2},
        {"put", [&] { put_image(*display, 50, 60, image, PutAction::Xor); }, 50, 60, 2},
        {"set", [&] { set_pixel(*display, 70, 80, 9); }, 70, 80, 3},
        {"set off screen", [&] { set_pixel(*display, 400, -3, 1); }, 400, -3, 1},
        {"reset", [&] { reset_pixel(*display, 5, 6); }, 5, 6, 0},
        {"fill", [&] { flood_fill(*display, 8, 9, 1, 3); }, 8, 9, 1},
        {"fill off screen", [&] { flood_fill(*display, -8, 9); }, -8, 9, 3},
    };
    for (const PenCase& c : cases) {
        PenState& pen = display->pen();
        // The pen starts with values the services must visibly replace or keep: 7 and 9 differ
        // from the expected 128, and colour 2 may survive only capture and placement.
        pen.draw_colour = 2;
        pen.frac_x = 7;
        pen.frac_y = 9;
        c.call();
        EXPECT_EQ(pen.pen_x, c.pen_x) << c.service;
        EXPECT_EQ(pen.pen_y, c.pen_y) << c.service;
        EXPECT_EQ(pen.frac_x, 128) << c.service;
        EXPECT_EQ(pen.frac_y, 128) << c.service;
        EXPECT_EQ(pen.draw_colour, c.colour) << c.service;
    }
}

TEST(PixelServices, EveryOneRaisesError5InTextMode) {
    Display display;
    // A complete 1 x 1 image with its pixel set to 3. It would fit at the origin, and the buffer
    // has room for a one-pixel capture, so text mode is the only reason left for an error.
    std::array<std::uint16_t, 8> image = {2, 1, 0xC0};
    const std::vector<std::function<void()>> calls = {
        [&] { capture_image(display, 0, 0, 0, 0, image); },
        [&] { put_image(display, 0, 0, image, PutAction::Copy); },
        [&] { set_pixel(display, 0, 0); },
        [&] { reset_pixel(display, 0, 0); },
        [&] { flood_fill(display, 0, 0); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(error_of(call), 5);
    }
    // The pixel data is still there, so the refused capture wrote nothing over it.
    EXPECT_EQ(image[2], 0xC0);
}

}  // namespace
}  // namespace garvok
