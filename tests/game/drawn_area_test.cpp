// The record of what the game drew: over a whole match (the title, runs, crashes, the verdict
// and the way back to the text screen), every pixel and text cell that changed between two looks
// lies in the rectangle the display gives, so that a host that shows only that rectangle shows
// the screen exactly.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/machine/base/timing.h"
#include "platform/machine/screen/screen_image.h"
#include "tests/support/game_rig.h"

namespace garvok::test {
namespace {

constexpr Nanoseconds kMillisecond = kNanosecondsPerMillisecond;

// The picture as a host shows it, with the mode and colours it is shown in.
struct Shown {
    std::vector<std::uint32_t> rgb = std::vector<std::uint32_t>(kMaxScreenPixels);
    ScreenSize size;
    std::uint32_t border = 0;
};

Shown shown(const Display& display) {
    Shown picture;
    render_screen(display, picture.rgb);
    picture.size = screen_image_size(display);
    picture.border = border_rgb(display);
    return picture;
}

// The first pixel that changed outside `drawn`, as "x,y"; empty when none did. A change of the
// picture's size or border is the host's to see: everything is drawn again.
std::string changed_outside(const Shown& before, const Shown& after, const ScreenArea& drawn) {
    if (before.size.width != after.size.width || before.size.height != after.size.height ||
        before.border != after.border) {
        return {};
    }
    for (int y = 0; y < after.size.height; ++y) {
        for (int x = 0; x < after.size.width; ++x) {
            const auto i = static_cast<std::size_t>(y * after.size.width + x);
            const bool inside =
                x >= drawn.left && x <= drawn.right && y >= drawn.top && y <= drawn.bottom;
            if (!inside && before.rgb[i] != after.rgb[i]) {
                return std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return {};
}

TEST(DrawnArea, EveryChangeOfAWholeMatchLiesInTheRectangleTheDisplayGives) {
    GameRig rig;
    Shown last = shown(rig.display);
    rig.display.take_drawn();
    int looks = 0;
    int with_changes = 0;
    std::string faults;
    // The hosts look at every wait, the terminal and the window alike.
    rig.host.on_wait = [&] {
        const ScreenArea drawn = rig.display.take_drawn();
        Shown now = shown(rig.display);
        const std::string outside = changed_outside(last, now, drawn);
        if (!outside.empty() && faults.empty()) {
            faults = "look " + std::to_string(looks) + ": " + outside + " changed outside";
        }
        ++looks;
        with_changes += drawn.empty() ? 0 : 1;
        last = std::move(now);
    };
    // The title, then a match left alone for long enough that Garvoks hit the car, a few lane
    // changes, ESC, and a key to leave the verdict.
    rig.host.type_at(100 * kMillisecond, kSpace);
    for (int i = 1; i <= 6; ++i) {
        rig.host.type_at(i * 900 * kMillisecond, kSpace);
    }
    rig.host.type_at(20'000 * kMillisecond, kEscape);
    rig.host.type_at(22'000 * kMillisecond, kSpace);
    EXPECT_EQ(run_game(rig.display, rig.console), 0);
    EXPECT_EQ(faults, "");
    // A crash's noise: seven tones of 132 periods (four clock ticks).
    int noise_tones = 0;
    for (const Sound& sound : rig.sounds) {
        noise_tones += !sound.rest && sound.end - sound.start == 132 * kPeriodCycles ? 1 : 0;
    }
    EXPECT_GE(noise_tones, 7) << "no crash met in " << rig.sounds.size() << " sounds";
    // Waits without drawing give nothing.
    EXPECT_LT(with_changes, looks);
    EXPECT_GT(with_changes, 0);
}

}  // namespace
}  // namespace garvok::test
