#include "platform/sdl/letterbox.h"

#include <algorithm>

namespace garvok {

namespace {

// The PC monitor's picture is 4 wide to 3 high whatever the mode's pixel count.
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

// Rounded to nearest: a / b for positive values.
constexpr int divide_rounded(long long a, long long b) {
    return static_cast<int>((a + b / 2) / b);
}

// The smallest whole factor that makes `source` at least `target`, kept within `limit`.
int whole_scale(int target, int source, int limit) {
    const int at_least = std::max(1, (target + source - 1) / source);
    return std::max(1, std::min(at_least, limit / source));
}

}  // namespace

Letterbox fit_picture(int drawable_width, int drawable_height, int source_width, int source_height,
                      int max_texture) {
    Letterbox box;
    if (drawable_width <= 0 || drawable_height <= 0 || source_width <= 0 || source_height <= 0) {
        return box;
    }
    PixelRect& picture = box.picture;
    const long long wide = static_cast<long long>(drawable_width) * kAspectHeight;
    const long long tall = static_cast<long long>(drawable_height) * kAspectWidth;
    if (wide >= tall) {
        // Wider than 4:3: the picture fills the height, bars left and right.
        picture.height = drawable_height;
        picture.width = std::min(drawable_width, divide_rounded(tall, kAspectHeight));
    } else {
        // Taller than 4:3: the picture fills the width, bars above and below.
        picture.width = drawable_width;
        picture.height = std::min(drawable_height, divide_rounded(wide, kAspectWidth));
    }
    picture.x = (drawable_width - picture.width) / 2;
    picture.y = (drawable_height - picture.height) / 2;
    box.scale_x = whole_scale(picture.width, source_width, max_texture);
    box.scale_y = whole_scale(picture.height, source_height, max_texture);
    return box;
}

}  // namespace garvok
