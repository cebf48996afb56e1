#include "game/traffic_loop.h"

#include <cmath>

#include "game/machine_arithmetic.h"
#include "game/playfield.h"
#include "sprites/image_buffer.h"

namespace garvok {

using namespace playfield;

namespace {

// The frame tone is above hearing; waiting for the previous one to end paces the game at one
// frame per one-tick tone (33 timer periods, 56.6 ms). The lane-change click is audible and
// makes its frame one such tone longer.
constexpr int kFrameToneHz = 20000;
constexpr int kClickHz = 200;
constexpr double kOneTick = 1.0;

// The scores, under the labels "Garvok:" and "Driver:".
constexpr int kScoreRow = 5;
constexpr int kAnimalScoreColumn = 6;
constexpr int kDriverScoreColumn = 31;

// The Garvok's start height: a random unit times -32, so -32 to 0.
constexpr int kStartHeightFactor = -32;

void print_scores(Game& game) {
    game.display.locate(kScoreRow, kAnimalScoreColumn);
    game.display.print_number(game.state.animal_score);
    game.display.locate(kScoreRow, kDriverScoreColumn);
    game.display.print_number(game.state.driver_score);
}

void place_car(Game& game) {
    put_image(game.display, game.state.car_x, game.state.car_y, game.images.car_image,
              PutAction::Copy);
}

void change_lanes(Game& game) {
    GameState& state = game.state;
    game.display.fill_box(state.car_x, state.car_y, state.car_x + kCarRight,
                          state.car_y + kCarBottom, kBackground);
    state.car_x = static_cast<std::int16_t>(kLaneSum - state.car_x);
    place_car(game);
    game.console.play_tone(kClickHz, kOneTick);
}

}  // namespace

std::optional<Step> send_animal(Game& game) {
    GameState& state = game.state;
    print_scores(game);
    state.car_y = static_cast<std::int16_t>(state.car_y - kCarClimb);
    if (state.car_y < kCarTopY) {
        return Step::DriverPoint;
    }
    // The car image's bottom rows are background, so moving it up leaves no trail.
    place_car(game);
    // Left or right lane with equal chance; the value is exact, the rounding only formal.
    state.animal_x = round_to_variable(
        std::floor(real(game.console.random_unit()) * 2) * kLaneSpacing + kLeftLane);
    // Rounded to nearest with halves to even (intended): -0.5 becomes 0 and -31.5 becomes -32.
    state.animal_y = round_to_variable(real(game.console.random_unit()) * kStartHeightFactor);
    return std::nullopt;
}

std::optional<Step> play_frame(Game& game) {
    GameState& state = game.state;
    game.console.play_tone(kFrameToneHz, kOneTick);
    // One key read a frame; the rest wait for the frames after.
    state.key = game.console.read_key();
    // ESC is tested first, so it never changes lanes.
    if (state.key.is_escape()) {
        return Step::Verdict;
    }
    if (!state.key.empty()) {
        change_lanes(game);
    }
    // The Garvok image's top six rows are background, so moving it down leaves no trail; up to
    // height 2 it is not drawn at all and enters from the top edge at a height of 3 to 8.
    if (state.animal_y > kAnimalHiddenUpTo) {
        put_image(game.display, state.animal_x, state.animal_y, game.images.animal_image,
                  PutAction::Copy);
    }
    // No lower bound (intended): a Garvok that has already passed below the car still hits it
    // when the car changes into its lane, and the test is made even while it is not drawn.
    if (state.animal_x == state.car_x && state.animal_y + kAnimalReach >= state.car_y) {
        return Step::Crash;
    }
    // The centre line is inverted at every height that is not a multiple of 4, which makes the
    // road appear to move. The height is a two's-complement 16-bit value.
    if ((state.animal_y & 3) != 0) {
        put_image(game.display, kStripeX, kStripeY, game.images.stripe_image, PutAction::Xor);
    }
    state.animal_y = static_cast<std::int16_t>(state.animal_y + kAnimalStep);
    return std::nullopt;
}

void erase_passed_animal(Game& game) {
    const int x = game.state.animal_x;
    game.display.fill_box(x, kAnimalEraseTop, x + kAnimalRight, kAnimalEraseBottom, kBackground);
}

// One pass of the outer loop per Garvok, one pass of the inner loop per frame while the Garvok's
// height is at most 124; it leaves only to the crash, the driver point or the verdict.
Step traffic_loop(Game& game) {
    for (;;) {
        if (const std::optional<Step> exit = send_animal(game)) {
            return *exit;
        }
        while (game.state.animal_y <= kAnimalLastY) {
            if (const std::optional<Step> exit = play_frame(game)) {
                return *exit;
            }
        }
        erase_passed_animal(game);
    }
}

}  // namespace garvok
