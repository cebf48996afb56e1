/*
 * Lets a test start a match, choose the game's random numbers and check what was drawn and
 * sounded. A wanted random unit is reached by running the generator's arithmetic backwards to the
 * state before it and seeding the console to that state. The image helpers read packed pixels
 * through one shared decoder.
 */
#include "tests/support/game_rig.h"

#include <gtest/gtest.h>

#include <bit>

namespace garvok::test {

GameRig::GameRig() {
    host.on_sound = [this](const Sound& sound) {
        // Recorded before the test's own hook runs, so the hook finds the sound already in the
        // list. The lambda holds this, so a copied rig would still report to the first one.
        sounds.push_back(sound);
        if (on_sound) {
            on_sound(sound);
        }
    };
}

void GameRig::start_match_and_run() {
    ASSERT_EQ(start_match(game), Step::StartRun);
    ASSERT_EQ(start_run(game), Step::TrafficLoop);
}

int GameRig::count_sounds(int frequency) const {
    int count = 0;
    for (const Sound& sound : sounds) {
        count += sound.frequency == frequency ? 1 : 0;
    }
    return count;
}

std::uint32_t next_state(std::uint32_t state) {
    return (state * RandomGenerator::kMultiplier + RandomGenerator::kIncrement) &
           RandomGenerator::kModulusMask;
}

// States stay below 2^24, which a float holds exactly, so different states give different units
// and prime_next_unit can compare with ==.
float unit_of(std::uint32_t state) {
    return static_cast<float>(state) / (static_cast<float>(RandomGenerator::kModulusMask) + 1.0f);
}

double seed_value(std::uint32_t bits) {
    constexpr std::uint64_t kTopWord = 0x4000;  // keeps the value an ordinary number near 2
    // For bits 0x1234 this word is 0x4000 ^ 0x1234 = 0x5234, and XOR with the top word gives
    // 0x1234 back.
    const std::uint64_t second_word = kTopWord ^ (bits & 0xFFFF);
    return std::bit_cast<double>(kTopWord << 48 | second_word << 32);
}

namespace {

// The inverse of the multiplier modulo 2^24 (Newton's iteration doubles the correct bits).
std::uint32_t inverse_multiplier() {
    std::uint32_t inverse = RandomGenerator::kMultiplier;  // correct to 3 bits: odd squares
    for (int i = 0; i < 5; ++i) {
        inverse *= 2 - RandomGenerator::kMultiplier * inverse;
    }
    return inverse & RandomGenerator::kModulusMask;
}

}  // namespace

std::uint32_t previous_state(std::uint32_t state) {
    return ((state - RandomGenerator::kIncrement) * inverse_multiplier()) &
           RandomGenerator::kModulusMask;
}

// Seeding replaces bits 8 to 23 of the state but keeps the low byte, which cannot be set directly.
// With the upper bits seeded to 0, the state before the draw is one of 0 to 255, so trying each of
// them against the drawn unit reveals it.
void prime_next_unit(Console& console, std::uint32_t state) {
    const std::uint32_t wanted = previous_state(state);
    console.seed_random(seed_value(0));
    const float drawn = console.random_unit();
    std::uint32_t current = 0;
    bool known = false;
    for (std::uint32_t low = 0; low < 256 && !known; ++low) {
        if (unit_of(next_state(low)) == drawn) {
            current = next_state(low);
            known = true;
        }
    }
    ASSERT_TRUE(known);
    // Draws move the console and the local copy in step until the low byte is right. Seeding has
    // to come last, since a further draw would change the upper bits again.
    while ((current & 0xFF) != (wanted & 0xFF)) {
        console.random_unit();
        current = next_state(current);
    }
    console.seed_random(seed_value(wanted >> 8));
}

std::uint32_t find_seed_bits(const std::function<bool(RandomGenerator&)>& accepts) {
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits) {
        // A new generator for each candidate, since seeding keeps the low byte left by earlier
        // draws.
        RandomGenerator generator;
        generator.seed(seed_value(bits));
        if (accepts(generator)) {
            return bits;
        }
    }
    ADD_FAILURE() << "no seed gives the wanted random sequence";
    return 0;
}

bool cells_show(const Display& display, int row, int column, std::string_view text) {
    return text_is_drawn([&display](int x, int y) { return display.pixel(x, y); }, row, column,
                         text);
}

Picture picture_of(const Display& display) {
    Picture picture{};
    const auto plane = display.pixel_plane();
    std::copy(plane.begin(), plane.end(), picture.begin());
    return picture;
}

// Two header elements, width in bits and height, put the pixels at byte 4. For width 33, pixel (5,
// 1) is in byte 4 + 9 + 1 = 14, the low half of element 7, shifted right by 4.
std::uint8_t image_pixel(std::span<const std::uint16_t> image, int x, int y) {
    const int width = image[0] / 2;
    const int row_bytes = (width + 3) / 4;
    const int byte_index = 4 + y * row_bytes + x / 4;
    const std::uint16_t element = image[static_cast<std::size_t>(byte_index / 2)];
    const auto byte =
        static_cast<std::uint8_t>(byte_index % 2 == 0 ? element & 0xFF : element >> 8);
    return static_cast<std::uint8_t>((byte >> (6 - 2 * (x % 4))) & 3);
}

bool shows_image(const Display& display, int x, int y, std::span<const std::uint16_t> image) {
    const int width = image[0] / 2;
    const int height = image[1];
    for (int r = 0; r < height; ++r) {
        for (int i = 0; i < width; ++i) {
            if (display.pixel(x + i, y + r) != image_pixel(image, i, r)) {
                return false;
            }
        }
    }
    return true;
}

void xor_image(Picture& picture, int x, int y, std::span<const std::uint16_t> image) {
    const int width = image[0] / 2;
    const int height = image[1];
    for (int r = 0; r < height; ++r) {
        for (int i = 0; i < width; ++i) {
            // The index is not clipped: a column past 319 would land in the next row, so the image
            // must lie wholly inside the picture.
            picture[static_cast<std::size_t>((y + r) * Display::kWidth + x + i)] ^=
                image_pixel(image, i, r);
        }
    }
}

}  // namespace garvok::test
