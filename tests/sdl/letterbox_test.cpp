#include "platform/hosts/window/letterbox.h"

#include <gtest/gtest.h>

#include <ostream>

namespace garvok {

// How a failing case shows the letterbox it got.
void PrintTo(const Letterbox& box, std::ostream* out) {
    *out << "{" << box.picture.x << "," << box.picture.y << " " << box.picture.width << "x"
         << box.picture.height << " scale " << box.scale_x << "x" << box.scale_y << "}";
}

namespace {

struct Case {
    const char* name;
    int drawable_width;
    int drawable_height;
    int source_width;
    Letterbox expected;
};

// Window sizes in, the picture's rectangle and the whole enlargement factors out. The picture
// is 4:3 whatever the mode's width; the factors are the smallest that reach the picture's size.
const Case kCases[] = {
    {"default 3x", 960, 720, 320, {{0, 0, 960, 720}, 3, 4}},
    {"exact 5x", 1600, 1200, 320, {{0, 0, 1600, 1200}, 5, 6}},
    {"one times", 320, 240, 320, {{0, 0, 320, 240}, 1, 2}},
    {"wide bars left and right", 1920, 1080, 320, {{240, 0, 1440, 1080}, 5, 6}},
    {"tall bars above and below", 960, 1000, 320, {{0, 140, 960, 720}, 3, 4}},
    {"slightly wide", 1000, 720, 320, {{20, 0, 960, 720}, 3, 4}},
    {"odd height rounds the width", 1000, 721, 320, {{19, 0, 961, 721}, 4, 4}},
    {"odd width rounds the height", 961, 1000, 320, {{0, 139, 961, 721}, 4, 4}},
    {"hidpi drawable", 1920, 1440, 320, {{0, 0, 1920, 1440}, 6, 8}},
    {"80 columns fill the same area", 960, 720, 640, {{0, 0, 960, 720}, 2, 4}},
    {"80 columns at 640x480", 640, 480, 640, {{0, 0, 640, 480}, 1, 3}},
    {"smaller than the picture", 200, 150, 320, {{0, 0, 200, 150}, 1, 1}},
    {"4k fullscreen", 3840, 2160, 320, {{480, 0, 2880, 2160}, 9, 11}},
    {"empty window", 0, 0, 320, {{0, 0, 0, 0}, 1, 1}},
};

TEST(Letterbox, FitsAndScalesTheFourToThreePicture) {
    for (const Case& c : kCases) {
        EXPECT_EQ(fit_picture(c.drawable_width, c.drawable_height, c.source_width, 200), c.expected)
            << c.name;
    }
}

// The picture is always centred: the bars on opposite sides differ by at most one pixel.
TEST(Letterbox, CentresThePicture) {
    for (int width = 300; width <= 1300; width += 37) {
        for (int height = 200; height <= 1100; height += 41) {
            const PixelRect r = fit_picture(width, height, 320, 200).picture;
            const int left = r.x;
            const int right = width - r.x - r.width;
            const int top = r.y;
            const int bottom = height - r.y - r.height;
            EXPECT_GE(left, 0);
            EXPECT_GE(top, 0);
            EXPECT_LE(right - left, 1) << width << "x" << height;
            EXPECT_LE(bottom - top, 1) << width << "x" << height;
            EXPECT_TRUE(left == 0 || top == 0)
                << "fills neither direction " << width << "x" << height;
            // 4:3 to within the rounding of one side.
            EXPECT_NEAR(r.width * 3, r.height * 4, 4) << width << "x" << height;
        }
    }
}

// The enlarged picture is never smaller than the window's picture (so the last step only
// shrinks) and less than one factor larger (so it blends at most one pixel at an edge).
TEST(Letterbox, EnlargesToTheNextWholeMultiple) {
    for (int width = 320; width <= 2600; width += 53) {
        const Letterbox box = fit_picture(width, width, 320, 200);
        EXPECT_GE(320 * box.scale_x, box.picture.width) << width;
        EXPECT_LT(320 * (box.scale_x - 1), box.picture.width) << width;
        EXPECT_GE(200 * box.scale_y, box.picture.height) << width;
        EXPECT_LT(200 * (box.scale_y - 1), box.picture.height) << width;
    }
}

TEST(Letterbox, KeepsTheEnlargedPictureWithinTheTextureLimit) {
    const Letterbox box = fit_picture(7680, 4320, 320, 200, 4096);
    EXPECT_EQ(box.picture, (PixelRect{960, 0, 5760, 4320}));
    EXPECT_EQ(box.scale_x, 12);
    EXPECT_EQ(box.scale_y, 20);
}

}  // namespace

}  // namespace garvok
