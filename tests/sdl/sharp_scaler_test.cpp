#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/hosts/window/letterbox.h"

namespace garvok {

namespace {

using Picture = std::vector<std::uint32_t>;

int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

Picture random_picture(int width, int height, std::mt19937& random) {
    // The sixteen PC colours' kind of values: each channel 00, 55, AA or FF.
    constexpr std::uint32_t kLevels[] = {0x00, 0x55, 0xAA, 0xFF};
    Picture picture(static_cast<std::size_t>(width * height));
    for (std::uint32_t& pixel : picture) {
        pixel = kLevels[random() % 4] << 16 | kLevels[random() % 4] << 8 | kLevels[random() % 4];
    }
    return picture;
}

// The rule written out the long way, in floating point: the picture enlarged by whole factors
// into a larger one, and that sampled with bilinear filtering at each window pixel's centre.
double reference_channel(const Picture& source, int source_width, int source_height,
                         const Letterbox& box, int x, int y, int shift, bool& exact) {
    const auto axis = [](int i, int source_size, int scale, int output, int& a, int& b,
                         double& weight) {
        const int enlarged = source_size * scale;
        const double at = (i + 0.5) * enlarged / output - 0.5;
        const double texel = std::floor(at);
        weight = at - texel;
        const auto clamp = [enlarged](double t) {
            return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(enlarged - 1)));
        };
        a = clamp(texel) / scale;
        b = clamp(texel + 1) / scale;
    };
    int ax = 0;
    int bx = 0;
    int ay = 0;
    int by = 0;
    double wx = 0;
    double wy = 0;
    axis(x, source_width, box.scale_x, box.picture.width, ax, bx, wx);
    axis(y, source_height, box.scale_y, box.picture.height, ay, by, wy);
    const auto at = [&](int sx, int sy) {
        return channel(source[static_cast<std::size_t>(sy * source_width + sx)], shift);
    };
    exact = ax == bx && ay == by;
    const double top = at(ax, ay) * (1 - wx) + at(bx, ay) * wx;
    const double bottom = at(ax, by) * (1 - wx) + at(bx, by) * wx;
    return top * (1 - wy) + bottom * wy;
}

struct Size {
    const char* name;
    int window_width;
    int window_height;
    int source_width;
};

const Size kSizes[] = {
    {"default 960x720", 960, 720, 320},
    {"whole factors 1600x1200", 1600, 1200, 320},
    {"fractional 1100x600", 1100, 600, 320},
    {"fractional tall 700x900", 700, 900, 320},
    {"odd 1001x751", 1001, 751, 320},
    {"double size 1920x1440", 1920, 1440, 320},
    {"smaller than the picture", 200, 150, 320},
    {"80 columns", 960, 720, 640},
};

// Every window pixel is what the enlarge-then-shrink rule gives: exactly its emulated pixel's
// colour away from the edges, a blend of the two (or four) that meet within one pixel of one.
TEST(SharpScaler, DrawsThePictureByTheSharpRule) {
    std::mt19937 random(8);
    for (const Size& size : kSizes) {
        const int height = 200;
        const Picture source = random_picture(size.source_width, height, random);
        const Letterbox box =
            fit_picture(size.window_width, size.window_height, size.source_width, height);
        SharpScaler scaler;
        scaler.fit(size.source_width, height, box);
        const int w = box.picture.width;
        const int h = box.picture.height;
        Picture out(static_cast<std::size_t>(w * h), 0xDEADBEEF);
        scaler.draw(source, {0, 0, w, h}, out.data(), w);
        int failures = 0;
        for (int y = 0; y < h && failures < 5; ++y) {
            for (int x = 0; x < w && failures < 5; ++x) {
                for (const int shift : {16, 8, 0}) {
                    bool exact = false;
                    const double expected = reference_channel(source, size.source_width, height,
                                                              box, x, y, shift, exact);
                    const int got = channel(out[static_cast<std::size_t>(y * w + x)], shift);
                    const double slack = exact ? 0.0 : 1.5;
                    if (std::abs(got - expected) > slack) {
                        ++failures;
                        ADD_FAILURE() << size.name << ": pixel (" << x << ", " << y << ") shift "
                                      << shift << " is " << got << ", expected " << expected;
                    }
                }
            }
        }
    }
}

struct Change {
    const char* name;
    PixelRect part;  // emulated pixels changed
};

const Change kChanges[] = {
    {"one pixel", {100, 50, 1, 1}},
    {"the top left corner", {0, 0, 3, 2}},
    {"the bottom right corner", {317, 197, 3, 3}},
    {"a car-sized box", {150, 120, 24, 30}},
    {"a full-height stripe", {159, 0, 2, 200}},
    {"the whole screen", {0, 0, 320, 200}},
};

// Drawing only what `covering` names for a change leaves the window exactly as drawing the new
// picture whole does.
TEST(SharpScaler, DrawingTheChangedPartMatchesDrawingEverything) {
    std::mt19937 random(11);
    for (const Size& size : kSizes) {
        if (size.source_width != 320) {
            continue;
        }
        const Letterbox box = fit_picture(size.window_width, size.window_height, 320, 200);
        SharpScaler scaler;
        scaler.fit(320, 200, box);
        const int w = box.picture.width;
        const int h = box.picture.height;
        for (const Change& change : kChanges) {
            const Picture before = random_picture(320, 200, random);
            Picture after = before;
            const Picture fresh = random_picture(320, 200, random);
            for (int y = change.part.y; y < change.part.y + change.part.height; ++y) {
                for (int x = change.part.x; x < change.part.x + change.part.width; ++x) {
                    after[static_cast<std::size_t>(y * 320 + x)] =
                        fresh[static_cast<std::size_t>(y * 320 + x)];
                }
            }
            Picture window(static_cast<std::size_t>(w * h));
            scaler.draw(before, {0, 0, w, h}, window.data(), w);
            const PixelRect covered = scaler.covering(change.part);
            EXPECT_GT(covered.width, 0) << size.name << ", " << change.name;
            scaler.draw(after, covered, window.data(), w);
            Picture whole(static_cast<std::size_t>(w * h));
            scaler.draw(after, {0, 0, w, h}, whole.data(), w);
            EXPECT_TRUE(window == whole) << size.name << ", " << change.name;
        }
    }
}

// The window pixels a change reaches: its own block, and the blended pixel at each side where
// the scale is fractional.
TEST(SharpScaler, CoversWhatAChangeReaches) {
    SharpScaler scaler;
    // 960 x 720: three window columns an emulated column, 3.6 window rows an emulated row.
    scaler.fit(320, 200, fit_picture(960, 720, 320, 200));
    // Emulated row 10 is enlarged rows 40 to 43 of 800; shrunk by 0.9, window rows 36 to 38
    // show it alone and row 39 blends it with row 11.
    EXPECT_EQ(scaler.covering({10, 10, 1, 1}), (PixelRect{30, 36, 3, 4}));
    EXPECT_EQ(scaler.covering({0, 0, 320, 200}), (PixelRect{0, 0, 960, 720}));
    EXPECT_EQ(scaler.covering({0, 0, 0, 0}), (PixelRect{}));
}

}  // namespace

}  // namespace garvok
