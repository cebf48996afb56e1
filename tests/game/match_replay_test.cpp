// Whole matches in the replay runner, from the title's space bar to the exit: the verdict after
// no point, after a crash and after a driver point, with the keys and timing a player sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/taunts.h"
#include "platform/machine/base/rounding.h"
#include "tests/support/match_replay.h"

namespace garvok::test {
namespace {

std::string at(double ms, std::string_view what) {
    std::array<char, 48> time{};
    std::snprintf(time.data(), time.size(), "at %.3f ", ms);
    return std::string(time.data()) + std::string(what) + "\n";
}

// The unit the generator gives at draw `index` (0: the first Garvok's lane).
float draw(RandomGenerator generator, int index) {
    float unit = 0.0f;
    for (int i = 0; i <= index; ++i) {
        unit = generator.next_unit();
    }
    return unit;
}

std::string_view taunt(float unit, int factor, std::size_t first) {
    const auto pick = round_half_even(static_cast<long double>(unit) * factor);
    return kTaunts[first + static_cast<std::size_t>(pick)];
}

bool is_noise(const LoggedLine& line) {
    int frequency = 0;
    int periods = 0;
    return std::sscanf(line.text.c_str(), "tone %d %d", &frequency, &periods) == 2 &&
           periods == 132;
}

int tone_frequency(const LoggedLine& line) {
    int frequency = 0;
    std::sscanf(line.text.c_str(), "tone %d", &frequency);
    return frequency;
}

// Times in the log are whole cycles of the timer's input clock, within a microsecond of the
// script's times.
constexpr double kTick = 0.001;

// The title's space bar starts the match at 100 ms.
constexpr std::string_view kStart = "at 100 key space\n";

TEST(MatchReplay, EscapeAtOnceGivesADrawnGameAndTheWaitIgnoresAPendingKey) {
    const std::string clock = "clock 12:34:56.78";
    const std::string dump = dump_path("drawn");
    const ReplayResult result =
        replay(clock + "\n" + std::string(kStart) + at(300, "key esc") + at(300, "key a") +
               at(1500, "dump " + dump) + at(2000, "key b"));
    ASSERT_EQ(result.status, 0);
    // The pending "a" did not end the wait; the new "b" did.
    const auto exits = result.lines_starting("exit 0");
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_DOUBLE_EQ(exits[0].at_ms(), 2000.0);
    const DumpedScreen screen = read_graphics_dump(dump);
    EXPECT_TRUE(dump_shows_text(screen, 11, 15, "Drawn  Game!"));
    // The third draw: the first Garvok's lane and height came before it.
    const float unit = draw(generator_for_clock_line(clock), 2);
    EXPECT_TRUE(dump_shows_text(screen, 15, 15, taunt(unit, 3, 3))) << taunt(unit, 3, 3);
    EXPECT_TRUE(dump_shows_image(screen, 77, 100, built_animal_image()));
}

TEST(MatchReplay, OneCrashGivesAWinForTheGarvokWithTheNoiseOfSevenDraws) {
    // The first Garvok comes in the car's lane, the next run's first one in the other lane.
    const std::string clock = clock_line_for([](RandomGenerator& generator) {
        return draw(generator, 0) < 0.5f && draw(generator, 9) >= 0.5f;
    });
    const std::string head = clock + "\n" + std::string(kStart);
    const ReplayResult first = replay(head + "stop 8000\n");
    std::vector<LoggedLine> noise;
    for (const LoggedLine& line : first.log) {
        if (is_noise(line)) {
            noise.push_back(line);
        }
    }
    // The first seven belong to the first crash (a later Garvok of the next run may crash too).
    ASSERT_GE(noise.size(), 7u);
    noise.resize(7);
    const RandomGenerator generator = generator_for_clock_line(clock);
    for (int step = 0; step < 7; ++step) {
        const long double f = static_cast<long double>(draw(generator, 2 + step)) * 200 + 37;
        EXPECT_EQ(tone_frequency(noise[static_cast<std::size_t>(step)]),
                  static_cast<int>(round_half_even(f)))
            << "step " << step;
    }

    const double crash_end = noise.back().at_ms();
    const std::string dump = dump_path("garvok_wins");
    const ReplayResult result =
        replay(head + at(crash_end + 1000, "key esc") + at(crash_end + 1500, "dump " + dump) +
               at(crash_end + 3000, "key space"));
    ASSERT_EQ(result.status, 0);
    const DumpedScreen screen = read_graphics_dump(dump);
    EXPECT_TRUE(dump_shows_text(screen, 11, 15, "Garvok Wins!"));
    const float unit = draw(generator, 11);
    EXPECT_TRUE(dump_shows_text(screen, 15, 15, taunt(unit, 3, 3))) << taunt(unit, 3, 3);
}

TEST(MatchReplay, ASpaceBarInTheDriverPointsSecondChangesLanesInTheNextRunsFirstFrame) {
    // Eleven Garvoks in the other lane, then one in the car's starting lane.
    const std::string clock = clock_line_for([](RandomGenerator& generator) {
        for (int garvok = 0; garvok < 11; ++garvok) {
            if (generator.next_unit() < 0.5f) {
                return false;
            }
            generator.next_unit();
        }
        return generator.next_unit() < 0.5f;
    });
    const std::string head = clock + "\n" + std::string(kStart);
    const ReplayResult first = replay(head + "stop 25000\n");
    const std::vector<LoggedLine> frames = first.lines_starting("tone 20000 ");
    double last_frame = -1;
    for (std::size_t i = 1; i < frames.size() && last_frame < 0; ++i) {
        if (frames[i].at_ms() - frames[i - 1].at_ms() > 500) {
            last_frame = frames[i - 1].at_ms();
        }
    }
    ASSERT_GT(last_frame, 0) << "no driver point's pause";
    EXPECT_TRUE(first.lines_starting("tone 200 ").empty());

    const double space = last_frame + 300;
    const std::string message = dump_path("driver_message");
    const std::string changed = dump_path("driver_lane");
    const std::string panel = dump_path("driver_wins");
    const ReplayResult result =
        replay(head + at(last_frame + 200, "dump " + message) + at(space, "key space") +
               at(space + 30, "dump " + changed) + at(space + 400, "key esc") +
               at(space + 900, "dump " + panel) + at(space + 3000, "key a"));
    ASSERT_EQ(result.status, 0);

    EXPECT_TRUE(dump_shows_text(read_graphics_dump(message), 7, 25, "Garvok loses!"));
    // The space bar ended the pause: the next run's first frame tone starts with it and its
    // click follows at once.
    std::size_t first_after = result.log.size();
    for (std::size_t i = 0; i < result.log.size(); ++i) {
        if (result.log[i].text.starts_with("tone ") && result.log[i].at_ms() > space - kTick &&
            first_after == result.log.size()) {
            first_after = i;
        }
    }
    ASSERT_LT(first_after + 1, result.log.size());
    EXPECT_NEAR(result.log[first_after].at_ms(), space, kTick);
    EXPECT_EQ(result.log[first_after].text, "tone 20000 33");
    const auto next_tone = std::find_if(
        result.log.begin() + static_cast<std::ptrdiff_t>(first_after) + 1, result.log.end(),
        [](const LoggedLine& line) { return line.text.starts_with("tone "); });
    ASSERT_NE(next_tone, result.log.end());
    EXPECT_EQ(next_tone->text, "tone 200 33");

    const DumpedScreen lane = read_graphics_dump(changed);
    EXPECT_TRUE(dump_shows_image(lane, 147, 101, built_car_image()));
    // The message went with the new run's clear: its cells are panel again.
    for (int y = 48; y < 56; ++y) {
        for (int x = 192; x < 192 + 13 * 8; ++x) {
            ASSERT_EQ(dumped_pixel(lane, x, y), 1) << "(" << x << ", " << y << ")";
        }
    }

    const DumpedScreen verdict = read_graphics_dump(panel);
    EXPECT_TRUE(dump_shows_text(verdict, 11, 15, "Driver Wins!"));
    const float unit = draw(generator_for_clock_line(clock), 24);
    EXPECT_TRUE(dump_shows_text(verdict, 15, 15, taunt(unit, 2, 0))) << taunt(unit, 2, 0);
}

}  // namespace
}  // namespace garvok::test
