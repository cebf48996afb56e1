#pragma once

#include <array>
#include <cstdint>

namespace garvok {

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
