#pragma once

#include <cstdint>

#include "sprites/sprite_images.h"

namespace garvok {

// The road and its furniture, in pixels of the 320 x 200 graphics screen. The road has two
// lanes, columns 101 to 139 and 141 to 179, between the edges at columns 100 and 180, with the
// centre line at column 140; the car and the Garvok are placed at a lane's left edge.
namespace playfield {

inline constexpr std::int16_t kLeftLane = 105;
inline constexpr std::int16_t kRightLane = 147;
// car_x = kLaneSum - car_x changes lanes.
inline constexpr std::int16_t kLaneSum = kLeftLane + kRightLane;
inline constexpr std::int16_t kLaneSpacing = kRightLane - kLeftLane;

inline constexpr int kLeftEdge = 100;
inline constexpr int kRightEdge = 180;
inline constexpr int kCentreLine = 140;
// The lanes the crash wipes: inside the edges, rows 1 to 198.
inline constexpr int kLeftLaneFirst = 101;
inline constexpr int kLeftLaneLast = 139;
inline constexpr int kRightLaneFirst = 141;
inline constexpr int kRightLaneLast = 179;
inline constexpr int kLaneTop = 1;
inline constexpr int kLaneBottom = 198;

// The car starts every run at the bottom of the left lane and climbs 4 pixels per Garvok; below
// 60 it has passed eleven Garvoks and the driver scores.
inline constexpr std::int16_t kCarStartY = 105;
inline constexpr std::int16_t kCarClimb = 4;
inline constexpr std::int16_t kCarTopY = 60;

// The Garvok falls 6 pixels a frame and is drawn only below height 2; after the frame where it
// passes 124 it is erased from rows 124 to 149 of its lane.
inline constexpr std::int16_t kAnimalStep = 6;
inline constexpr std::int16_t kAnimalHiddenUpTo = 2;
inline constexpr std::int16_t kAnimalLastY = 124;
inline constexpr int kAnimalEraseTop = 124;
inline constexpr int kAnimalEraseBottom = 149;

// Sprite sizes less one, from the rectangles they are captured from: the far corner of a box
// over the sprite.
inline constexpr int kCarRight = kCarBox.right - kCarBox.left;
inline constexpr int kCarBottom = kCarBox.bottom - kCarBox.top;
inline constexpr int kAnimalRight = kAnimalBox.right - kAnimalBox.left;
// The bottom row of the Garvok image, counted from its top edge: the collision test compares it
// with the car's top edge.
inline constexpr int kAnimalReach = kAnimalBox.bottom - kAnimalBox.top;

// The centre-line stripe sits over rows 6 to 198 of the centre line.
inline constexpr int kStripeX = kCentreLine;
inline constexpr int kStripeY = 6;

// Pixel values of the graphics screen.
inline constexpr int kBackground = 0;
inline constexpr int kPanelColour = 1;
inline constexpr int kWhite = 3;

}  // namespace playfield

}  // namespace garvok
