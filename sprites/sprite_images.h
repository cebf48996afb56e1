#pragma once

#include <array>
#include <cstdint>

namespace garvok {

// Where a sprite is captured from the screen it was drawn on: the corners of the rectangle.
struct CaptureBox {
    int left;
    int top;
    int right;
    int bottom;
};

// The Garvok, and its halves, which share its column 16 (screen column 29).
inline constexpr CaptureBox kAnimalBox{13, 0, 45, 25};
inline constexpr int kAnimalSplitColumn = 29;
// The car, and its halves, which share its column 14 (screen column 15).
inline constexpr CaptureBox kCarBox{1, 1, 29, 45};
inline constexpr int kCarSplitColumn = 15;

// Every image the game places, each with its fixed capacity in 16-bit elements. Built once, at
// the match set-up, and only placed afterwards.
struct SpriteImages {
    std::array<std::uint16_t, 901> car_image{};
    std::array<std::uint16_t, 901> scratch_image{};  // the car drawing before inversion
    std::array<std::uint16_t, 201> car_left_image{};
    std::array<std::uint16_t, 201> car_right_image{};
    std::array<std::uint16_t, 301> animal_image{};
    std::array<std::uint16_t, 151> animal_left_image{};
    std::array<std::uint16_t, 151> animal_right_image{};
    std::array<std::uint16_t, 301> stripe_image{};
};

}  // namespace garvok
