// The driver point with its message and pause, and the verdict with its result and parting line.

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "game/traffic_loop.h"
#include "sprites/image_buffer.h"
#include "tests/support/first_difference.h"
#include "tests/support/game_rig.h"

namespace garvok::test {
namespace {

constexpr Nanoseconds kMillisecond = 1'000'000;
constexpr std::uint32_t kQuarter = 1u << 22;  // the state giving the unit 0.25
constexpr std::uint32_t kHalf = 1u << 23;
// The largest unit, just below 1: times the factor 3 it is a little under 3 and rounds to 3, the
// highest pick.
constexpr std::uint32_t kLast = (1u << 24) - 1;

class Points : public ::testing::Test {
protected:
    void SetUp() override { rig.start_match_and_run(); }

    // The next run up to the end of its first frame.
    std::optional<Step> first_frame_of_next_run() {
        // EXPECT, not ASSERT, because a fatal assertion can only be used in a function that
        // returns void. The result is empty when play goes on after the frame, and otherwise the
        // step that the frame leads to.
        EXPECT_EQ(start_run(rig.game), Step::TrafficLoop);
        EXPECT_EQ(send_animal(rig.game), std::nullopt);
        return play_frame(rig.game);
    }

    GameRig rig;
};

TEST_F(Points, TheDriverScoresAndTheMessageStaysForOneSecond) {
    // A start other than zero tells adding a point from setting the score to one.
    rig.game.state.driver_score = 4;
    int waits = 0;
    int waits_with_message = 0;
    // The message is gone again when driver_point returns, so it can only be seen from inside the
    // waits.
    rig.host.on_wait = [&] {
        ++waits;
        waits_with_message += cells_show(rig.display, 7, 25, "Garvok loses!") ? 1 : 0;
    };
    const Nanoseconds start = rig.host.now();
    EXPECT_EQ(driver_point(rig.game), Step::StartRun);
    EXPECT_EQ(rig.game.state.driver_score, 5);
    EXPECT_GT(waits, 0);
    // Equal counts mean that the message stood at every wait; the check above keeps this from
    // passing as 0 == 0.
    EXPECT_EQ(waits_with_message, waits);
    // Eighteen clock ticks, the first of them partial: between 17 and 18 ticks.
    const Cycles slept = ns_to_cycles_floor(rig.host.now() - start);
    EXPECT_GT(slept, 17 * kClockTickCycles);
    EXPECT_LE(slept, 18 * kClockTickCycles);
    const Picture blank{};
    EXPECT_TRUE(same_pixels(blank, picture_of(rig.display)));
}

// A key pressed during the pause, what the next run's first frame returns for it, and where the
// car then stands: 105 is the left lane, 147 the right.
struct PendingKeyCase {
    Keystroke key;
    std::optional<Step> first_frame_exit;
    std::int16_t car_x;
};

TEST_F(Points, AKeyThatCutsTheSecondShortIsReadByTheNextRunsFirstFrame) {
    const PendingKeyCase cases[] = {
        {kSpace, std::nullopt, 147},
        {kEscape, Step::Verdict, 105},
    };
    // Both cases share one rig, so each takes its start time and click count afresh. start_run
    // puts the car back at 105, so the lane change of the first case does not carry into the
    // second.
    for (const PendingKeyCase& c : cases) {
        const Nanoseconds start = rig.host.now();
        rig.host.type_at(start + 500 * kMillisecond, c.key);
        EXPECT_EQ(driver_point(rig.game), Step::StartRun);
        // The pause ends at the very moment of the key, halfway through the second.
        EXPECT_EQ(rig.host.now(), start + 500 * kMillisecond);
        const int clicks = rig.count_sounds(200);
        EXPECT_EQ(first_frame_of_next_run(), c.first_frame_exit);
        EXPECT_EQ(rig.game.state.car_x, c.car_x);
        // Only a lane change clicks, at 200 Hz; ESC must leave both the car and the count alone.
        EXPECT_EQ(rig.count_sounds(200) - clicks, c.car_x == 147 ? 1 : 0);
    }
}

struct VerdictCase {
    std::int16_t animal_score;
    std::int16_t driver_score;
    std::uint32_t pick_state;  // the unit drawn for the parting line
    std::string_view result;
    std::int16_t pick;
    std::string_view taunt;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << "scores " << c.animal_score << ":" << c.driver_score << ", draw "
         << unit_of(c.pick_state);
}

class Verdict : public ::testing::TestWithParam<VerdictCase> {
protected:
    void SetUp() override { rig.start_match_and_run(); }
    GameRig rig;
};

// The picks round to nearest with halves to even: 0.25 gives 0 for the factor 2 (0.5) and 1 for
// the factor 3 (0.75); 0.75 gives 2 for both (1.5 and 2.25).
const VerdictCase kVerdicts[] = {
    {0, 0, kQuarter, "Drawn  Game!", 1, "See you later!"},
    {0, 0, 3 * kQuarter, "Drawn  Game!", 2, "Bye!"},
    {1, 0, kQuarter, "Garvok Wins!", 1, "See you later!"},
    {1, 0, 0, "Garvok Wins!", 0, "See you soon!"},
    {7, 2, kLast, "Garvok Wins!", 3, "Goodbye!"},
    {0, 1, kQuarter, "Driver Wins!", 0, "Go out!"},
    {0, 1, kHalf, "Driver Wins!", 1, "I hate you!"},
    {2, 5, 3 * kQuarter, "Driver Wins!", 2, "I'll defeat you!"},
};

TEST_P(Verdict, ShowsTheResultAndAPartingLineInThePanel) {
    const VerdictCase& c = GetParam();
    GameState& state = rig.game.state;
    state.animal_score = c.animal_score;
    state.driver_score = c.driver_score;
    // Taken before verdict draws, as the reference for the pixels outside the panel.
    const Picture before = picture_of(rig.display);
    // The parting line must get the very next draw, so nothing that draws a unit may come between
    // this and verdict.
    prime_next_unit(rig.console, c.pick_state);
    // The key has to arrive during the wait, as keys already pending do not end it.
    rig.host.type_at(rig.host.now() + 1000 * kMillisecond, kSpace);
    // Stays empty if verdict never waits; otherwise it holds the screen as of the last wait.
    std::optional<Picture> panel;
    rig.host.on_wait = [&] { panel = picture_of(rig.display); };

    EXPECT_EQ(verdict(rig.game), Step::LeaveProgram);
    EXPECT_EQ(state.taunt_pick, c.pick);
    ASSERT_TRUE(panel.has_value());
    // The text and image checks read a Display, so the saved pixels go into a fresh one.
    Display shown;
    shown.set_graphics_mode();
    std::copy(panel->begin(), panel->end(), shown.pixel_plane().begin());
    EXPECT_TRUE(cells_show(shown, 11, 15, c.result));
    EXPECT_TRUE(cells_show(shown, 15, 15, c.taunt));
    EXPECT_TRUE(shows_image(shown, 77, 100, rig.game.images.animal_image));
    // A one-pixel white frame around dark grey, with nothing changed outside it.
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            // The panel covers columns 69 to 250 and rows 70 to 129, both ends included: 182 by 60
            // pixels.
            const bool outside = x < 69 || x > 250 || y < 70 || y > 129;
            const bool frame = !outside && (x == 69 || x == 250 || y == 70 || y == 129);
            const std::size_t i = static_cast<std::size_t>(y * Display::kWidth + x);
            if (outside) {
                ASSERT_EQ((*panel)[i], before[i]) << "(" << x << ", " << y << ")";
            } else if (frame) {
                ASSERT_EQ((*panel)[i], 3) << "(" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Results, Verdict, ::testing::ValuesIn(kVerdicts));

TEST_F(Points, TheVerdictWaitsForANewKeyPress) {
    rig.host.type(kLetterA);  // already pending when the panel is drawn
    // Two pending keys, so that dropping just one of them would still end the wait too early.
    rig.host.type(kSpace);
    const Nanoseconds later = rig.host.now() + 2000 * kMillisecond;
    rig.host.type_at(later, kSpace);
    EXPECT_EQ(verdict(rig.game), Step::LeaveProgram);
    EXPECT_EQ(rig.host.now(), later);
}

TEST_F(Points, TheVerdictWithOnlyPendingKeysKeepsWaiting) {
    rig.host.type(kLetterA);
    // No later key is scripted, so the wait can end only with the host's exception; a normal
    // return would mean that the pending key was taken.
    EXPECT_THROW(verdict(rig.game), ReplayStopped);
}

// Whole runs through the step routines: who won follows from the scores the runs left.
class Match : public ::testing::Test {
protected:
    void SetUp() override { rig.start_match_and_run(); }

    // Seeds the generator so that the first Garvoks come in the given lanes (true: right).
    void seed_lanes(std::initializer_list<bool> right_lanes) {
        // Searches for seed bits whose draws fit the whole list. Each Garvok takes two units, lane
        // then height, so the height must be drawn and dropped to stay in step. Eleven fixed lanes
        // suit about one seed in 2048.
        const std::uint32_t bits = find_seed_bits([&](RandomGenerator& generator) {
            for (const bool right : right_lanes) {
                const bool drawn_right = generator.next_unit() >= 0.5f;
                generator.next_unit();  // the start height
                if (drawn_right != right) {
                    return false;
                }
            }
            return true;
        });
        rig.console.seed_random(seed_value(bits));
    }

    // ESC in the first frame of the next run, then the verdict ended by a key.
    void end_the_match() {
        // A failed ASSERT here leaves only this helper, not the calling test, whose own check of
        // the shown text still runs.
        ASSERT_EQ(start_run(rig.game), Step::TrafficLoop);
        rig.host.type(kEscape);
        ASSERT_EQ(traffic_loop(rig.game), Step::Verdict);
        // Timed from after the traffic loop, so the key is still to come when the verdict starts
        // to wait.
        rig.host.type_at(rig.host.now() + 1000 * kMillisecond, kSpace);
        ASSERT_EQ(verdict(rig.game), Step::LeaveProgram);
    }

    GameRig rig;
};

TEST_F(Match, EscapeAtOnceIsADrawnGame) {
    rig.host.type(kEscape);
    ASSERT_EQ(traffic_loop(rig.game), Step::Verdict);
    rig.host.type_at(rig.host.now() + 1000 * kMillisecond, kSpace);
    bool shown = false;
    // Once true it stays true, so one wait with the text on screen is enough.
    rig.host.on_wait = [&] { shown = shown || cells_show(rig.display, 11, 15, "Drawn  Game!"); };
    ASSERT_EQ(verdict(rig.game), Step::LeaveProgram);
    EXPECT_TRUE(shown);
    // The draw is not primed here, so only the range is known: a unit times 3 rounds to 0 up to 3.
    EXPECT_GE(rig.game.state.taunt_pick, 0);
    EXPECT_LE(rig.game.state.taunt_pick, 3);
}

TEST_F(Match, OneCrashIsAWinForTheGarvok) {
    // The car starts in the left lane and no key moves it, so a first Garvok on the left must hit
    // it.
    seed_lanes({false});
    ASSERT_EQ(traffic_loop(rig.game), Step::Crash);
    ASSERT_EQ(crash(rig.game), Step::StartRun);
    bool shown = false;
    rig.host.on_wait = [&] { shown = shown || cells_show(rig.display, 11, 15, "Garvok Wins!"); };
    end_the_match();
    EXPECT_TRUE(shown);
}

TEST_F(Match, ElevenGarvoksPassedAreAWinForTheDriver) {
    // All eleven come on the right, past a car that stays on the left; a single left one would end
    // the run in a crash.
    seed_lanes({true, true, true, true, true, true, true, true, true, true, true});
    ASSERT_EQ(traffic_loop(rig.game), Step::DriverPoint);
    // The car starts the run at 105 and has climbed 48 pixels by the time of the point.
    EXPECT_EQ(rig.game.state.car_y, 57);
    ASSERT_EQ(driver_point(rig.game), Step::StartRun);
    bool shown = false;
    rig.host.on_wait = [&] { shown = shown || cells_show(rig.display, 11, 15, "Driver Wins!"); };
    end_the_match();
    EXPECT_TRUE(shown);
    // A driver's win uses the factor 2, so the pick ends at 2.
    EXPECT_LE(rig.game.state.taunt_pick, 2);
}

}  // namespace
}  // namespace garvok::test
