#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "game/steps.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/random_generator.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"

namespace garvok::test {

// A game over the headless host with an empty script, as the dispatcher would hold it: the
// clock moves only while the program waits, the test types the keys, every queued sound is
// recorded in `sounds` (and shown to `on_sound`, while the program is inside play_tone).
struct GameRig {
    HeadlessHost host{ReplayScript{}};
    Display display;
    Console console{host};
    Game game{display, console};
    std::vector<Sound> sounds;
    std::function<void(const Sound&)> on_sound;

    GameRig();
    GameRig(const GameRig&) = delete;
    GameRig& operator=(const GameRig&) = delete;

    // The match set-up (sprites, taunts, colours) and a freshly drawn playfield, car in the
    // left lane at the run's start.
    void start_match_and_run();
    // Frame tones, clicks and noise tones recorded so far.
    int count_sounds(int frequency) const;
};

// The random generator's next state and the unit it gives.
std::uint32_t next_state(std::uint32_t state);
std::uint32_t previous_state(std::uint32_t state);
float unit_of(std::uint32_t state);

// A seed value whose two most significant 16-bit words XOR to `bits`: seeding with it puts
// `bits` into bits 8 to 23 of the generator's state.
double seed_value(std::uint32_t bits);

// Makes the console's next random_unit() return exactly state / 2^24: learns the generator's
// low byte, draws until it matches and seeds the rest.
void prime_next_unit(Console& console, std::uint32_t state);

// The first seed bits (0 to 65535) for which a generator seeded fresh, as the program's is,
// gives a sequence the predicate accepts; fails the test when there is none.
std::uint32_t find_seed_bits(const std::function<bool(RandomGenerator&)>& accepts);

// Whether the 8 x 8 cells from (row, column) on of a graphics screen, read through
// `pixel_at(x, y)`, show `text` as print_text draws it.
template <typename PixelAt>
bool text_is_drawn(const PixelAt& pixel_at, int row, int column, std::string_view text) {
    Display reference;
    reference.set_graphics_mode();
    reference.locate(row, column);
    reference.print_text(text, false);
    const int left = 8 * (column - 1);
    const int right = left + 8 * static_cast<int>(text.size());
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
        for (int x = left; x < right; ++x) {
            if (pixel_at(x, y) != reference.pixel(x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Whether the 8 x 8 cells from (row, column) on show `text` as print_text draws it.
bool cells_show(const Display& display, int row, int column, std::string_view text);

// The game's own pixel plane as a flat copy, for comparisons.
using Picture = std::array<std::uint8_t, Display::kWidth * Display::kHeight>;
Picture picture_of(const Display& display);

// Places or removes (Xor twice) an image on a copy of a picture.
void xor_image(Picture& picture, int x, int y, std::span<const std::uint16_t> image);
// Whether the screen shows the image's pixels exactly, with its top-left pixel at (x, y).
bool shows_image(const Display& display, int x, int y, std::span<const std::uint16_t> image);
// The value of pixel (x, y) of an image buffer.
std::uint8_t image_pixel(std::span<const std::uint16_t> image, int x, int y);

inline constexpr Keystroke kSpace = Keystroke::character(pc_key::kSpace);
inline constexpr Keystroke kEscape = Keystroke::character(pc_key::kEsc);
inline constexpr Keystroke kLetterA = Keystroke::character('a');
inline constexpr Keystroke kRightArrow = Keystroke::extended(pc_key::kRight);

}  // namespace garvok::test
