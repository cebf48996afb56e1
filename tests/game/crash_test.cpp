// The crash: the score, the bang, the four pieces flying apart step by step, the noise, and the
// playfield left intact around them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "platform/machine/base/rounding.h"
#include "sprites/image_buffer.h"
#include "tests/support/first_difference.h"
#include "tests/support/game_rig.h"

namespace garvok::test {
namespace {

struct Pieces {
    int car_left_x, car_right_x, car_pieces_y, animal_left_x, animal_right_x, animal_pieces_y;
    bool operator==(const Pieces&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pieces& p) {
    return out << "(" << p.car_left_x << ", " << p.car_right_x << ", " << p.car_pieces_y << ", "
               << p.animal_left_x << ", " << p.animal_right_x << ", " << p.animal_pieces_y << ")";
}

Pieces pieces_of(const GameState& state) {
    return {state.car_left_x,    state.car_right_x,    state.car_pieces_y,
            state.animal_left_x, state.animal_right_x, state.animal_pieces_y};
}

struct Place {
    std::int16_t x, y;
};

// The car's and the Garvok's places at the collision test, and the pieces after each step.
struct CrashCase {
    Place car;
    Place animal;
    std::array<Pieces, 7> steps;  // crash_step 6 down to 0
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << "car (" << c.car.x << ", " << c.car.y << "), Garvok (" << c.animal.x << ", "
         << c.animal.y << ")";
}

// Step 1 (share one half) rounds 52.5 to 52 and 73.5 to 74: halves to even.
const CrashCase kCases[] = {
    {{105, 101},
     {105, 78},
     {{{103, 123, 102, 103, 125, 77},
       {102, 128, 104, 102, 130, 76},
       {98, 138, 107, 98, 140, 73},
       {92, 157, 113, 92, 159, 68},
       {79, 190, 124, 79, 193, 58},
       {52, 240, 140, 52, 244, 39},
       {0, 291, 155, 0, 294, 0}}}},
    {{147, 61},
     {147, 36},
     {{{145, 164, 62, 145, 166, 35},
       {142, 168, 65, 142, 170, 35},
       {138, 176, 71, 138, 178, 34},
       {129, 190, 82, 129, 192, 32},
       {110, 215, 100, 110, 218, 27},
       {74, 253, 128, 74, 256, 18},
       {0, 291, 155, 0, 294, 0}}}},
};

// What each noise tone saw: the pieces and the screen as the step left them.
struct StepRecord {
    Pieces pieces;
    Picture screen;
    Sound sound;
};

class Crash : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        rig.start_match_and_run();
        // The playfield with the bang and with both lanes wiped: what the pieces fly over.
        Display expected = rig.display;
        expected.locate(13, 4);
        expected.print_text(" BOOM! ", true);
        expected.fill_box(101, 1, 139, 198, 0);
        expected.fill_box(141, 1, 179, 198, 0);
        background = picture_of(expected);

        const CrashCase& c = GetParam();
        GameState& state = rig.game.state;
        state.car_x = c.car.x;
        state.car_y = c.car.y;
        state.animal_x = c.animal.x;
        state.animal_y = c.animal.y;
        state.animal_score = 2;
        // The car and the Garvok as the traffic loop last placed them.
        put_image(rig.display, c.car.x, c.car.y, rig.game.images.car_image, PutAction::Copy);
        put_image(rig.display, c.animal.x, c.animal.y, rig.game.images.animal_image,
                  PutAction::Copy);

        prime_next_unit(rig.console, 0);  // the first noise draw is exactly 0
        rig.sounds.clear();
        rig.on_sound = [this](const Sound& sound) {
            records.push_back({pieces_of(rig.game.state), picture_of(rig.display), sound});
        };
        next = crash(rig.game);
    }

    GameRig rig;
    Picture background{};
    std::vector<StepRecord> records;
    Step next = Step::End;
};

TEST_P(Crash, ScoresForTheGarvokAndStartsANewRunOnAClearedScreen) {
    EXPECT_EQ(rig.game.state.animal_score, 3);
    EXPECT_EQ(rig.game.state.driver_score, 0);
    EXPECT_EQ(next, Step::StartRun);
    const Picture blank{};
    EXPECT_TRUE(same_pixels(blank, picture_of(rig.display)));
}

TEST_P(Crash, ThePiecesReachTheirPlacesStepByStep) {
    ASSERT_EQ(records.size(), 7u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].pieces, GetParam().steps[i])
            << "after step " << 6 - static_cast<int>(i);
    }
}

TEST_P(Crash, ThePiecesLeaveThePanelsTheLabelsAndTheCentreLineIntact) {
    ASSERT_EQ(records.size(), 7u);
    const SpriteImages& images = rig.game.images;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Pieces& p = records[i].pieces;
        Picture screen = records[i].screen;
        xor_image(screen, p.car_left_x, p.car_pieces_y, images.car_left_image);
        xor_image(screen, p.car_right_x, p.car_pieces_y, images.car_right_image);
        xor_image(screen, p.animal_left_x, p.animal_pieces_y, images.animal_left_image);
        xor_image(screen, p.animal_right_x, p.animal_pieces_y, images.animal_right_image);
        EXPECT_TRUE(same_pixels(background, screen)) << "after step " << 6 - static_cast<int>(i);
    }
}

TEST_P(Crash, EveryStepPlaysAFourTickNoiseFromTheNextRandomUnit) {
    ASSERT_EQ(records.size(), 7u);
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Sound& sound = records[i].sound;
        const long double noise = static_cast<long double>(unit_of(state)) * 200 + 37;
        EXPECT_EQ(sound.frequency, static_cast<int>(round_half_even(noise))) << "step " << i;
        EXPECT_EQ(sound.end - sound.start, 132 * kPeriodCycles) << "step " << i;
        state = next_state(state);
    }
    EXPECT_EQ(records[0].sound.frequency, 37);
}

INSTANTIATE_TEST_SUITE_P(Positions, Crash, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace garvok::test
