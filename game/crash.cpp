#include <cmath>
#include <cstdint>

#include "game/machine_arithmetic.h"
#include "game/playfield.h"
#include "game/steps.h"
#include "sprites/image_buffer.h"
#include "sprites/sprite_images.h"

namespace garvok {

using namespace playfield;

namespace {

// The bang, on the left panel below the Garvok's score.
constexpr int kBoomRow = 13;
constexpr int kBoomColumn = 4;

// The right halves start one column further right than their pixels sit in the whole sprite
// (intended: the car's right half was captured from its column 14, the Garvok's from 16, and
// they are placed at 15 and 17).
constexpr std::int16_t kCarRightPieceOffset = kCarSplitColumn - kCarBox.left + 1;
constexpr std::int16_t kAnimalRightPieceOffset = kAnimalSplitColumn - kAnimalBox.left + 1;

// Where the pieces end up: car left (0, 155), car right (291, 155), Garvok left (0, 0),
// Garvok right (294, 0).
constexpr int kCarRightTargetX = 291;
constexpr int kCarPiecesTargetY = 155;
constexpr int kAnimalRightTargetX = 294;

constexpr std::int16_t kFirstCrashStep = 6;

// The rough noise: a random 37 to 237 Hz for four clock ticks, one tone per step.
constexpr int kNoiseSpread = 200;
constexpr int kNoiseLowest = 37;
constexpr double kNoiseTicks = 4.0;

// The short pause after the last step: a bare counting loop. Its length depends on the
// machine's speed; the game relies only on its place, after the last step's drawing and before
// the screen is cleared.
constexpr std::int32_t kPauseCount = 2000;

void put_pieces(Game& game) {
    const GameState& state = game.state;
    const SpriteImages& images = game.images;
    Display& display = game.display;
    // With Xor every piece is erased exactly where it was drawn, so pieces that cross the panels,
    // the labels or the centre line leave them intact.
    put_image(display, state.car_left_x, state.car_pieces_y, images.car_left_image, PutAction::Xor);
    put_image(display, state.car_right_x, state.car_pieces_y, images.car_right_image,
              PutAction::Xor);
    put_image(display, state.animal_left_x, state.animal_pieces_y, images.animal_left_image,
              PutAction::Xor);
    put_image(display, state.animal_right_x, state.animal_pieces_y, images.animal_right_image,
              PutAction::Xor);
}

void clear_lanes(Display& display) {
    display.fill_box(kLeftLaneFirst, kLaneTop, kLeftLaneLast, kLaneBottom, kBackground);
    display.fill_box(kRightLaneFirst, kLaneTop, kRightLaneLast, kLaneBottom, kBackground);
}

// A step from a start towards a target by a share of the way left.
std::int16_t towards(std::int16_t from, int target, float share) {
    return round_to_variable(from + (target - from) * real(share));
}

// The next places, in this order. The left car piece and both Garvok pieces fly from the
// collision-time positions towards row or column 0; the others step from their own previous
// places. Every result is rounded to nearest with halves to even (intended): at the step with
// share one half, 105 x 0.5 = 52.5 becomes 52 and 147 x 0.5 = 73.5 becomes 74.
void move_pieces(GameState& state) {
    const long double far_share = real(state.far_share);
    state.car_left_x = round_to_variable(state.car_x * far_share);
    state.animal_pieces_y = round_to_variable(state.animal_y * far_share);
    state.car_right_x = towards(state.car_right_x, kCarRightTargetX, state.near_share);
    state.animal_left_x = round_to_variable(state.animal_x * far_share);
    state.car_pieces_y = towards(state.car_pieces_y, kCarPiecesTargetY, state.near_share);
    state.animal_right_x = towards(state.animal_right_x, kAnimalRightTargetX, state.near_share);
}

void pause_briefly() {
    // A volatile counter, so the count is not optimised away.
    volatile std::int32_t count = 1;
    while (count <= kPauseCount) {
        count = count + 1;
    }
}

}  // namespace

// The Garvok side scores; car and Garvok burst into two pieces each, which fly apart in seven
// steps with a rough noise; then a new run starts.
Step crash(Game& game) {
    GameState& state = game.state;
    Display& display = game.display;
    state.animal_score = static_cast<std::int16_t>(state.animal_score + 1);
    display.locate(kBoomRow, kBoomColumn);
    display.print_text(" BOOM! ", true);

    state.car_left_x = state.car_x;
    state.car_right_x = static_cast<std::int16_t>(state.car_x + kCarRightPieceOffset);
    state.car_pieces_y = state.car_y;
    state.animal_left_x = state.animal_x;
    state.animal_right_x = static_cast<std::int16_t>(state.animal_x + kAnimalRightPieceOffset);
    state.animal_pieces_y = state.animal_y;

    for (state.crash_step = kFirstCrashStep; state.crash_step >= 0; --state.crash_step) {
        // 1/64, 1/32, ..., 1/2, 1; exact in single precision.
        state.near_share = std::ldexp(1.0f, -state.crash_step);
        state.far_share = 1.0f - state.near_share;
        // The first erase meets the sprites as drawn with Copy; clearing the lanes wipes
        // whatever it leaves there.
        put_pieces(game);
        clear_lanes(display);
        move_pieces(state);
        put_pieces(game);
        game.console.play_tone(
            round_to_variable(real(game.console.random_unit()) * kNoiseSpread + kNoiseLowest),
            kNoiseTicks);
    }
    pause_briefly();
    display.clear_screen();
    return Step::StartRun;
}

}  // namespace garvok
