// The traffic loop: the Garvoks' lanes and heights, the car's climb, lane changes, collisions,
// the centre line and the keys.

#include "game/traffic_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sprites/image_buffer.h"
#include "tests/support/game_rig.h"

namespace garvok::test {
namespace {

constexpr std::uint32_t kHalf = 1u << 23;         // the state giving the unit 0.5
constexpr std::uint32_t kSixtyFourth = 1u << 18;  // the state giving 1/64
constexpr std::uint32_t kLast = (1u << 24) - 1;   // the largest unit below 1

class TrafficLoop : public ::testing::Test {
protected:
    void SetUp() override { rig.start_match_and_run(); }

    GameState& state() { return rig.game.state; }

    // The next Garvok's two draws: a lane draw (whatever precedes `height_state`) and then the
    // given height draw, the first such pair with a lane draw in the wanted half.
    void prime_lane_and_height(bool right_lane, std::uint32_t height_state) {
        for (std::uint32_t height = height_state;; ++height) {
            const std::uint32_t lane = previous_state(height);
            if ((lane >= kHalf) == right_lane) {
                prime_next_unit(rig.console, lane);
                return;
            }
        }
    }

    // Plays frames while the Garvok is at most at height 124, as the frame loop does; returns
    // the first exit.
    std::optional<Step> play_frames() {
        while (state().animal_y <= 124) {
            if (const std::optional<Step> exit = play_frame(rig.game)) {
                return exit;
            }
        }
        return std::nullopt;
    }

    GameRig rig;
};

struct DrawCase {
    std::uint32_t lane_state;  // the first draw: the lane
    std::int16_t animal_x;
};

TEST_F(TrafficLoop, TheLaneDrawSplitsAtOneHalf) {
    const DrawCase cases[] = {{0, 105}, {kHalf - 1, 105}, {kHalf, 147}, {kLast, 147}};
    for (const DrawCase& c : cases) {
        prime_next_unit(rig.console, c.lane_state);
        state().car_y = 109;
        ASSERT_EQ(send_animal(rig.game), std::nullopt);
        EXPECT_EQ(state().animal_x, c.animal_x) << "lane draw " << unit_of(c.lane_state);
    }
}

struct HeightCase {
    std::uint32_t height_state;  // the second draw: the start height
    std::int16_t animal_y;
};

TEST_F(TrafficLoop, TheStartHeightRoundsHalvesToEven) {
    const HeightCase cases[] = {
        {0, 0},
        {kSixtyFourth, 0},         // -0.5 becomes 0
        {2 * kSixtyFourth, -1},    // -1
        {3 * kSixtyFourth, -2},    // -1.5 becomes -2
        {5 * kSixtyFourth, -2},    // -2.5 becomes -2
        {63 * kSixtyFourth, -32},  // -31.5 becomes -32
        {kLast, -32},
    };
    for (const HeightCase& c : cases) {
        prime_next_unit(rig.console, previous_state(c.height_state));
        state().car_y = 109;
        ASSERT_EQ(send_animal(rig.game), std::nullopt);
        EXPECT_EQ(state().animal_y, c.animal_y) << "height draw " << unit_of(c.height_state);
    }
}

struct ClimbCase {
    std::int16_t car_y_before;
    std::optional<Step> exit;
};

TEST_F(TrafficLoop, TheCarClimbsFourPixelsAGarvokUntilItPassesRowSixty) {
    const ClimbCase cases[] = {
        {109, std::nullopt}, {65, std::nullopt}, {64, std::nullopt}, {61, Step::DriverPoint}};
    for (const ClimbCase& c : cases) {
        rig.start_match_and_run();
        state().car_y = c.car_y_before;
        EXPECT_EQ(send_animal(rig.game), c.exit) << "from car_y " << c.car_y_before;
        EXPECT_EQ(state().car_y, c.car_y_before - 4);
        // Placed at its new height unless the driver has scored; nothing is left behind below.
        EXPECT_EQ(shows_image(rig.display, 105, state().car_y, rig.game.images.car_image),
                  !c.exit.has_value());
    }
}

TEST_F(TrafficLoop, PrintsBothScoresAtTheStartOfEveryGarvok) {
    state().animal_score = 3;
    state().driver_score = 12;
    ASSERT_EQ(send_animal(rig.game), std::nullopt);
    EXPECT_TRUE(cells_show(rig.display, 5, 6, " 3 "));
    EXPECT_TRUE(cells_show(rig.display, 5, 31, " 12 "));
}

struct CrashFrameCase {
    std::int16_t car_y;         // after the Garvok's climb
    std::int16_t crash_height;  // the smallest multiple of 6 not below car_y - 25
};

TEST_F(TrafficLoop, AGarvokStartingAtZeroInTheCarsLaneCrashesAtTheFirstOverlap) {
    const CrashFrameCase cases[] = {{101, 78}, {97, 72}, {89, 66}, {61, 36}};
    for (const CrashFrameCase& c : cases) {
        rig.start_match_and_run();
        rig.sounds.clear();
        prime_lane_and_height(false, 0);
        state().car_y = static_cast<std::int16_t>(c.car_y + 4);
        EXPECT_EQ(traffic_loop(rig.game), Step::Crash) << "car_y " << c.car_y;
        EXPECT_EQ(state().animal_y, c.crash_height) << "car_y " << c.car_y;
        EXPECT_EQ(rig.count_sounds(20000), c.crash_height / 6 + 1) << "frames";
    }
}

TEST_F(TrafficLoop, AGarvokInTheOtherLanePassesAndIsErasedBelowItsLastPlace) {
    for (const std::uint32_t height : {0u, kLast}) {
        rig.start_match_and_run();
        prime_lane_and_height(true, height);
        ASSERT_EQ(send_animal(rig.game), std::nullopt);
        ASSERT_EQ(state().animal_x, 147);
        EXPECT_EQ(play_frames(), std::nullopt);
        const int last_height = state().animal_y - 6;
        EXPECT_GE(last_height, 119);
        EXPECT_TRUE(shows_image(rig.display, 147, last_height, rig.game.images.animal_image));
        erase_passed_animal(rig.game);
        for (int y = 1; y <= 198; ++y) {
            for (int x = 141; x <= 179; ++x) {
                ASSERT_EQ(rig.display.pixel(x, y), 0) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(TrafficLoop, TheGarvokIsDrawnOnlyBelowHeightTwo) {
    for (const std::int16_t height : {std::int16_t{2}, std::int16_t{3}}) {
        rig.start_match_and_run();
        state().animal_x = 147;
        state().animal_y = height;
        ASSERT_EQ(play_frame(rig.game), std::nullopt);
        EXPECT_EQ(shows_image(rig.display, 147, height, rig.game.images.animal_image), height == 3)
            << "height " << height;
        // At height 2 the Garvok's lane is still empty below the frame's top row.
        if (height == 2) {
            for (int y = 1; y < 40; ++y) {
                for (int x = 147; x <= 179; ++x) {
                    ASSERT_EQ(rig.display.pixel(x, y), 0) << "(" << x << ", " << y << ")";
                }
            }
        }
    }
}

struct LaneChangeCase {
    const char* what;
    std::int16_t car_x;
    std::int16_t animal_y;
    std::optional<Keystroke> key;
    std::optional<Step> exit;
    std::int16_t car_x_after;
};

// Car at car_y 61, Garvok in the right lane.
TEST_F(TrafficLoop, TheCollisionTestUsesTheLaneAfterTheChangeAndHasNoLowerBound) {
    const LaneChangeCase cases[] = {
        {"into a Garvok already below the car", 105, 118, kSpace, Step::Crash, 147},
        {"an extended key changes lanes too", 105, 118, kRightArrow, Step::Crash, 147},
        {"staying beside a Garvok below the car", 105, 118, std::nullopt, std::nullopt, 105},
        {"into a Garvok just level with the car", 105, 36, kSpace, Step::Crash, 147},
        {"in front of a Garvok still above", 105, 30, kSpace, std::nullopt, 147},
        {"in front of a Garvok not yet drawn", 105, -20, kSpace, std::nullopt, 147},
        {"out of the Garvok's lane", 147, 30, kSpace, std::nullopt, 105},
    };
    for (const LaneChangeCase& c : cases) {
        rig.start_match_and_run();
        state().car_x = c.car_x;
        state().car_y = 61;
        state().animal_x = 147;
        state().animal_y = c.animal_y;
        put_image(rig.display, c.car_x, 61, rig.game.images.car_image, PutAction::Copy);
        if (c.key) {
            rig.host.type(*c.key);
        }
        EXPECT_EQ(play_frame(rig.game), c.exit) << c.what;
        EXPECT_EQ(state().car_x, c.car_x_after) << c.what;
        EXPECT_TRUE(shows_image(rig.display, c.car_x_after, 61, rig.game.images.car_image))
            << c.what;
        // The car was erased from the lane it left.
        if (c.car_x_after != c.car_x) {
            EXPECT_EQ(rig.display.pixel(c.car_x + 14, 61 + 20), 0) << c.what;
        }
        const bool moved_on = !c.exit.has_value();
        EXPECT_EQ(state().animal_y, c.animal_y + (moved_on ? 6 : 0)) << c.what;
    }
}

TEST_F(TrafficLoop, EscapeIsTestedBeforeTheLaneChange) {
    state().car_y = 101;
    state().animal_x = 147;
    state().animal_y = 0;
    rig.host.type(kEscape);
    rig.host.type(kSpace);
    EXPECT_EQ(play_frame(rig.game), Step::Verdict);
    EXPECT_EQ(state().car_x, 105);
    EXPECT_TRUE(state().key.is_escape());
    EXPECT_EQ(rig.count_sounds(200), 0);
    // The space bar typed behind it is still pending.
    EXPECT_TRUE(rig.console.read_key().is_blank());
}

TEST_F(TrafficLoop, TakesOneKeystrokeAFrameAndAChangeMakesTheFrameTwoTicksLong) {
    state().car_y = 101;
    state().animal_x = 147;
    state().animal_y = -100;
    rig.sounds.clear();
    for (int i = 0; i < 3; ++i) {
        rig.host.type(kSpace);
    }
    std::string lanes;
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(play_frame(rig.game), std::nullopt);
        lanes += state().car_x == 105 ? 'L' : 'R';
    }
    EXPECT_EQ(lanes, "RLRR");
    // Frame tone, click, frame tone, click, frame tone, click, frame tone: each follows the
    // last without a gap, so a frame with a change lasts two one-tick tones.
    const int expected[] = {20000, 200, 20000, 200, 20000, 200, 20000};
    ASSERT_EQ(rig.sounds.size(), std::size(expected));
    for (std::size_t i = 0; i < rig.sounds.size(); ++i) {
        const Sound& sound = rig.sounds[i];
        EXPECT_EQ(sound.frequency, expected[i]) << "sound " << i;
        EXPECT_EQ(sound.end - sound.start, 33 * kPeriodCycles) << "sound " << i;
        if (i > 0) {
            EXPECT_EQ(sound.start, rig.sounds[i - 1].end) << "sound " << i;
        }
    }
}

struct StripeCase {
    std::int16_t start_height;
    const char* toggles;  // one character a frame: '+' the centre line is inverted, '-' not
};

TEST_F(TrafficLoop, TheCentreLineIsInvertedAtHeightsThatAreNotMultiplesOfFour) {
    const StripeCase cases[] = {
        {0, "-+-+-+-+-+-+-+-+-+-+-"},
        {-31, "++++++++++++++++++++++++++"},
        {-30, "+-+-+-+-+-+-+-+-+-+-+-+-+-"},
        {-32, "-+-+-+-+-+-+-+-+-+-+-+-+-+-"},
    };
    for (const StripeCase& c : cases) {
        rig.start_match_and_run();
        state().animal_x = 147;
        state().animal_y = c.start_height;
        std::string toggles;
        while (state().animal_y <= 124) {
            const Picture before = picture_of(rig.display);
            ASSERT_EQ(play_frame(rig.game), std::nullopt);
            const Picture after = picture_of(rig.display);
            // Column 140 is inverted over rows 6 to 198 or not at all; rows 0 to 5 and 199 stay.
            int changed = 0;
            for (int y = 0; y < Display::kHeight; ++y) {
                const std::size_t i = static_cast<std::size_t>(y * Display::kWidth + 140);
                const bool in_stripe = y >= 6 && y <= 198;
                if (before[i] != after[i]) {
                    ASSERT_TRUE(in_stripe) << "row " << y;
                    ASSERT_EQ(after[i], before[i] ^ 3);
                    ++changed;
                }
            }
            ASSERT_TRUE(changed == 0 || changed == 193) << changed;
            toggles += changed != 0 ? '+' : '-';
        }
        EXPECT_EQ(toggles, c.toggles) << "start height " << c.start_height;
    }
}

}  // namespace
}  // namespace garvok::test
