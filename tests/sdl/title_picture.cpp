/*
 * Produces the reference picture of the emulated title screen and checks a window's pixels against
 * it. The reference comes from a scripted replay whose display is rendered to 320 x 200 colours. A
 * caller works out where the picture lies in its window, then passes that rectangle, the reference
 * and the captured pixels to the comparison. The comparison maps each window pixel back to the
 * emulated pixels it may show, so it needs no scaler of its own.
 */
#include "tests/sdl/title_picture.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_image.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "tests/support/collecting_log.h"

namespace garvok {

namespace {

int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

}  // namespace

std::vector<std::uint32_t> emulated_title() {
    // The whole program on the headless host, stopped while the title waits for a key.
    Display display;
    test::CollectingLog log;
    run_replay(parse_replay_script("stop 10000\n", "title"), log, display);
    // The buffer is sized for the largest screen before rendering, then cut to its first 64000
    // entries, which `mismatches` reads as packed rows of 320.
    std::vector<std::uint32_t> rgb(kMaxScreenPixels);
    render_screen(display, rgb);
    rgb.resize(320 * 200);
    return rgb;
}

// The side that limits the picture fills the window and the other is rounded to the nearest pixel.
// 1100 x 600 gives 800 x 600 at x 150; 700 x 900 gives 700 x 525 at y 187, the odd spare row going
// below.
Rect picture_in(int width, int height) {
    if (width * 3 >= height * 4) {
        const int w = (height * 4 + 1) / 3;
        return {(width - w) / 2, 0, w, height};
    }
    const int h = (width * 3 + 2) / 4;
    return {0, (height - h) / 2, width, h};
}

// `shot` must hold width * height * 3 bytes and `screen` 64000 colours, as neither size is checked
// here. `first_failure` is left untouched when nothing fails.
int mismatches(const std::vector<std::uint8_t>& shot, int width, int height,
               const std::vector<std::uint32_t>& screen, const Rect& picture, std::uint32_t border,
               std::string& first_failure) {
    // Levels a channel may stray beyond its range, in the border too.
    constexpr int kSlack = 2;
    // Just under half a pixel, so that a linear enlargement (two soft pixels an edge) fails.
    constexpr double kSoftReach = 0.48;
    int failures = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(x)) *
                                   3;
            const int got[3] = {shot[at], shot[at + 1], shot[at + 2]};
            int low[3];
            int high[3];
            const bool inside = x >= picture.x && x < picture.x + picture.width && y >= picture.y &&
                                y < picture.y + picture.height;
            if (!inside) {
                for (int c = 0; c < 3; ++c) {
                    low[c] = high[c] = channel(border, 16 - 8 * c);
                }
            } else {
                // Adding 0.5 measures from the pixel's centre. In a picture 800 wide, column 2
                // gives u = 1.0 and a reach of 0.192, so emulated columns 0 and 1 both count;
                // column 0 gives 0.2 and only column 0.
                const double u = (x - picture.x + 0.5) * 320.0 / picture.width;
                const double v = (y - picture.y + 0.5) * 200.0 / picture.height;
                // The emulated pixels whose colours this window pixel may show: its own, and
                // its neighbour across an edge less than half a window pixel from its centre,
                // so that at most one window pixel at each edge is a blend.
                const double reach_u = kSoftReach * 320.0 / picture.width;
                const double reach_v = kSoftReach * 200.0 / picture.height;
                const int u0 = std::max(0, static_cast<int>(u - reach_u));
                const int u1 = std::min(319, static_cast<int>(u + reach_u));
                const int v0 = std::max(0, static_cast<int>(v - reach_v));
                const int v1 = std::min(199, static_cast<int>(v + reach_v));
                for (int c = 0; c < 3; ++c) {
                    // Starts inverted so that the first emulated pixel sets both bounds.
                    low[c] = 255;
                    high[c] = 0;
                }
                for (int sv = v0; sv <= v1; ++sv) {
                    for (int su = u0; su <= u1; ++su) {
                        const std::uint32_t rgb = screen[static_cast<std::size_t>(sv) * 320 +
                                                         static_cast<std::size_t>(su)];
                        for (int c = 0; c < 3; ++c) {
                            low[c] = std::min(low[c], channel(rgb, 16 - 8 * c));
                            high[c] = std::max(high[c], channel(rgb, 16 - 8 * c));
                        }
                    }
                }
            }
            bool ok = true;
            for (int c = 0; c < 3; ++c) {
                ok = ok && got[c] >= low[c] - kSlack && got[c] <= high[c] + kSlack;
            }
            // The count rises only on a failure, and only the first one is described.
            if (!ok && failures++ == 0) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << ","
                     << got[2] << ", expected between " << low[0] << "," << low[1] << "," << low[2]
                     << " and " << high[0] << "," << high[1] << "," << high[2];
                first_failure = text.str();
            }
        }
    }
    return failures;
}

}  // namespace garvok
