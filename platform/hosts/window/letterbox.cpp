#include "platform/hosts/window/letterbox.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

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

namespace garvok {

namespace {

// Mixes two 0xRRGGBB colours, `weight` / 256 of `b`.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weight) {
    const auto w = static_cast<std::uint32_t>(weight);
    const std::uint32_t red_blue =
        (((a & 0xFF00FFU) * (256 - w) + (b & 0xFF00FFU) * w + 0x800080U) >> 8) & 0xFF00FFU;
    const std::uint32_t green =
        (((a & 0x00FF00U) * (256 - w) + (b & 0x00FF00U) * w + 0x008000U) >> 8) & 0x00FF00U;
    return red_blue | green;
}

// The window pixels [begin, end) that each emulated pixel along an axis reaches.
void reach_of(std::span<const Tap> taps, int source, std::vector<int>& begin,
              std::vector<int>& end) {
    const int output = static_cast<int>(taps.size());
    begin.assign(static_cast<std::size_t>(source), output);
    end.assign(static_cast<std::size_t>(source), 0);
    for (int i = 0; i < output; ++i) {
        const Tap& tap = taps[static_cast<std::size_t>(i)];
        const int last = tap.weight > 0 ? tap.first + 1 : tap.first;
        for (int k = tap.first; k <= last; ++k) {
            const auto at = static_cast<std::size_t>(k);
            begin[at] = std::min(begin[at], i);
            end[at] = std::max(end[at], i + 1);
        }
    }
}

// The span of window pixels that emulated pixels [from, to) reach; empty when none.
std::pair<int, int> reach(const std::vector<int>& begin, const std::vector<int>& end, int from,
                          int to) {
    int low = INT_MAX;
    int high = 0;
    for (int k = std::max(from, 0); k < std::min(to, static_cast<int>(begin.size())); ++k) {
        low = std::min(low, begin[static_cast<std::size_t>(k)]);
        high = std::max(high, end[static_cast<std::size_t>(k)]);
    }
    return low < high ? std::make_pair(low, high) : std::make_pair(0, 0);
}

}  // namespace

std::vector<Tap> sharp_taps(int source, int scale, int output) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(output, 0)));
    if (source <= 0 || scale <= 0 || output <= 0) {
        return taps;
    }
    const long long enlarged = static_cast<long long>(source) * scale;
    // Window pixel i's centre lands on the enlarged picture at (i + 1/2) * enlarged / output,
    // which is num / den in units of its texels, counted from the first texel's centre.
    const long long den = 2LL * output;
    for (int i = 0; i < output; ++i) {
        const long long num = (2LL * i + 1) * enlarged - output;
        long long texel = num >= 0 ? num / den : -((-num + den - 1) / den);
        const long long rest = num - texel * den;
        const int weight = static_cast<int>((rest * 256 + den / 2) / den);
        const long long next = std::clamp(texel + 1, 0LL, enlarged - 1);
        texel = std::clamp(texel, 0LL, enlarged - 1);
        const int first = static_cast<int>(texel / scale);
        const int second = static_cast<int>(next / scale);
        Tap& tap = taps[static_cast<std::size_t>(i)];
        if (first == second || weight == 0) {
            tap = {first, 0};
        } else if (weight == 256) {
            tap = {second, 0};
        } else {
            tap = {first, weight};
        }
    }
    return taps;
}

void SharpScaler::fit(int source_width, int source_height, const Letterbox& box) {
    source_width_ = source_width;
    columns_ = sharp_taps(source_width, box.scale_x, box.picture.width);
    rows_ = sharp_taps(source_height, box.scale_y, box.picture.height);
    reach_of(columns_, source_width, column_begin_, column_end_);
    reach_of(rows_, source_height, row_begin_, row_end_);
}

PixelRect SharpScaler::covering(const PixelRect& source_part) const {
    const auto [x0, x1] =
        reach(column_begin_, column_end_, source_part.x, source_part.x + source_part.width);
    const auto [y0, y1] =
        reach(row_begin_, row_end_, source_part.y, source_part.y + source_part.height);
    if (x0 >= x1 || y0 >= y1) {
        return {};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void SharpScaler::draw(std::span<const std::uint32_t> source, const PixelRect& part,
                       std::uint32_t* picture, int pitch) const {
    const auto width = static_cast<std::size_t>(source_width_);
    for (int y = part.y; y < part.y + part.height; ++y) {
        std::uint32_t* out = picture + static_cast<std::ptrdiff_t>(y) * pitch + part.x;
        const Tap& row = rows_[static_cast<std::size_t>(y)];
        if (y > part.y && row == rows_[static_cast<std::size_t>(y) - 1]) {
            // Most window rows repeat the one above: an emulated row enlarged.
            std::memcpy(out, out - pitch, static_cast<std::size_t>(part.width) * sizeof *out);
            continue;
        }
        const std::uint32_t* upper = source.data() + static_cast<std::size_t>(row.first) * width;
        const std::uint32_t* lower = row.weight > 0 ? upper + width : upper;
        for (int x = part.x; x < part.x + part.width; ++x) {
            const Tap& column = columns_[static_cast<std::size_t>(x)];
            const auto at = static_cast<std::size_t>(column.first);
            std::uint32_t colour =
                column.weight > 0 ? blend(upper[at], upper[at + 1], column.weight) : upper[at];
            if (row.weight > 0) {
                const std::uint32_t below =
                    column.weight > 0 ? blend(lower[at], lower[at + 1], column.weight) : lower[at];
                colour = blend(colour, below, row.weight);
            }
            *out++ = colour;
        }
    }
}

}  // namespace garvok
