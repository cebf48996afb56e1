// The sound, timing and keyboard services over the headless host's virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/console.h"
#include "platform/machine/error.h"
#include "platform/session/script/replay_script.h"
#include "tests/support/collecting_log.h"

namespace garvok {
namespace {

// Plays tones, sleeps and reads keys on a simulated machine, then compares the simulated time and
// the logged sounds with exact figures. Each test first calls start() with a replay script, which
// can set the clock and schedule key presses; console() and now() dereference pointers that are
// null until then. Sound lengths are counted in periods, 33 to a whole tick, and sleeps in clock
// ticks. A sound is logged when it starts, so one still queued is missing from sounds().
constexpr Nanoseconds kMs = 1'000'000;

using test::CollectingLog;
using test::LoggedLine;

// A console over a headless machine described by a script.
class ConsoleTest : public ::testing::Test {
protected:
    // May be called repeatedly within a test to begin afresh. The log outlives each host, so it is
    // cleared here; otherwise sounds from an earlier case would be counted in the next one. The
    // script is parsed before the host is built from it.
    void start(const std::string& script_text) {
        log_.lines.clear();
        script_ = parse_replay_script(script_text);
        host_ = std::make_unique<HeadlessHost>(script_, &log_);
        console_ = std::make_unique<Console>(*host_);
    }
    Console& console() { return *console_; }
    Nanoseconds now() const { return host_->now(); }
    std::vector<std::string> sounds() const {
        std::vector<std::string> texts;
        for (const LoggedLine& line : log_.lines) {
            // With a start position of 0, rfind can match only at index 0, so this is a prefix
            // test.
            if (line.text.rfind("tone", 0) == 0 || line.text.rfind("rest", 0) == 0) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    // Uses the same filter as sounds(), so an index means the same sound in both. Returns -1 when
    // fewer sounds have started.
    Nanoseconds sound_start(std::size_t index) const {
        std::size_t seen = 0;
        for (const LoggedLine& line : log_.lines) {
            if (line.text.rfind("tone", 0) == 0 || line.text.rfind("rest", 0) == 0) {
                if (seen++ == index) {
                    return line.at;
                }
            }
        }
        return -1;
    }

    // Members are destroyed in reverse order: the console goes before the host it refers to, and
    // the host before the log it points to.
    ReplayScript script_;
    CollectingLog log_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<Console> console_;
};

// Rounds up once, on the whole total. Adding up separately rounded periods could drift from the
// expected time.
Nanoseconds periods(std::int64_t count) {
    return cycles_to_ns_ceil(count * kPeriodCycles);
}

TEST_F(ConsoleTest, ToneLengthsFollowTheTimerArithmetic) {
    struct Case {
        double ticks;
        std::string logged;  // empty: nothing queued
    };
    // Whole ticks give 33 periods each, so 4 gives 132, and half a tick gives 16, not 16.5. Among
    // the small fractions, 3/44 and 5/44 both give 3 periods while 1/44 gives no sound. At 2979
    // ticks the plain product would be 98307, but the logged length is 65535.
    const std::vector<Case> cases = {
        {1, "tone 200 33"},       {4, "tone 200 132"},       {0.5, "tone 200 16"},
        {1.0 / 44, ""},           {3.0 / 44, "tone 200 3"},  {5.0 / 44, "tone 200 3"},
        {2979, "tone 200 65535"}, {65535, "tone 200 65535"},
    };
    for (const Case& c : cases) {
        start("");
        console().play_tone(200, c.ticks);
        const std::vector<std::string> logged = sounds();
        if (c.logged.empty()) {
            EXPECT_TRUE(logged.empty()) << c.ticks;
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{c.logged}) << c.ticks;
        }
    }
}

TEST_F(ConsoleTest, PlayToneWaitsUntilOnePeriodIsLeftAndTonesFollowWithoutGaps) {
    start("");
    console().play_tone(20000, 1);
    EXPECT_EQ(now(), 0);  // nothing was queued: no wait
    console().play_tone(200, 1);
    // The first tone lasts 33 periods and the call returns with one left: 33 - 1 = 32. The next
    // call returns at 66 - 1 = 65.
    EXPECT_EQ(now(), periods(32));
    console().play_tone(20000, 4);
    EXPECT_EQ(now(), periods(65));
    // Without this call the third tone would still be queued and absent from the log. The silent
    // tone queued here has not started either, so three sounds are listed.
    console().play_tone(0, 1);  // waits until the last tone has started
    EXPECT_EQ(sounds(),
              (std::vector<std::string>{"tone 20000 33", "tone 200 33", "tone 20000 132"}));
    EXPECT_EQ(sound_start(1), periods(33));
    EXPECT_EQ(sound_start(2), periods(66));
}

// The first call does not wait, and each later one returns one period before the preceding tone
// ends. An error of even a nanosecond per frame would add up and break the equality.
TEST_F(ConsoleTest, LongRunsOfFramesKeepAnExactPace) {
    start("");
    for (int frame = 0; frame < 10000; ++frame) {
        console().play_tone(20000, 1);
    }
    // 9999 whole frames have passed, less the one period the last frame may leave.
    EXPECT_EQ(now(), periods(9999 * 33 - 1));
}

TEST_F(ConsoleTest, ZeroTicksStopsAllSoundAtOnce) {
    start("");
    console().play_tone(200, 4);
    console().play_tone(300, 4);  // waits until the first has one period left
    const Nanoseconds stopped_at = now();
    // Zero ticks neither waits for the queue nor adds to it, even with a valid frequency.
    console().play_tone(400, 0);
    EXPECT_EQ(now(), stopped_at);
    console().play_tone(500, 1);  // starts at once: nothing is queued any more
    EXPECT_EQ(now(), stopped_at);
    EXPECT_EQ(sounds().back(), "tone 500 33");
}

TEST_F(ConsoleTest, BadFrequencyOrTicksRaiseErrorFiveBeforeAnythingIsQueued) {
    struct Case {
        int frequency;
        double ticks;
    };
    const std::vector<Case> cases = {{1, 1},      {36, 1},        {32768, 1},  {-1, 1},
                                     {200, -0.5}, {200, 65535.5}, {200, 70000}};
    for (const Case& c : cases) {
        start("");
        // Gives a rejected call something to wait for: if it waited before checking its arguments,
        // time would move to period 131 instead of staying at 0.
        console().play_tone(200, 4);
        try {
            console().play_tone(c.frequency, c.ticks);
            ADD_FAILURE() << c.frequency << " Hz, " << c.ticks << " ticks raised nothing";
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.number(), 5);
        }
        EXPECT_EQ(now(), 0) << c.frequency << " " << c.ticks;  // no wait either
        EXPECT_EQ(sounds().size(), 1u);
    }
    start("");
    // 37 and 32767 are the ends of the accepted range, next to the rejected 36 and 32768. Zero
    // lies outside it but is accepted as silence.
    console().play_tone(37, 1);
    console().play_tone(32767, 1);
    console().play_tone(0, 1);
    console().play_tone(0, 1);  // waits until the silent tone before it has started
    EXPECT_EQ(sounds().size(), 3u);
}

TEST_F(ConsoleTest, TheSixteenthRestIsSeventyFivePeriodsAndReturnsWithOneLeft) {
    start("");
    console().pause_sixteenth();
    EXPECT_EQ(sounds(), std::vector<std::string>{"rest 75"});
    EXPECT_EQ(now(), periods(74));
}

// Simulated time starts at 0 whatever the time of day, so the starting clock is subtracted from
// the boundary's distance to midnight.
Nanoseconds clock_ticks_from_midnight(std::int64_t ticks, Nanoseconds clock) {
    return cycles_to_ns_ceil(ticks * kClockTickCycles) - clock;
}

// A tick is about 55 ms. Starting at 30 ms, the first boundary is still ahead and counts as one of
// the 18; at 60 ms it has passed, so the sleep ends at 1 + 18 = 19. Seven seconds take 7 * 18 + 1
// = 127 ticks.
TEST_F(ConsoleTest, SleepEndsOnAClockTickBoundary) {
    struct Case {
        std::string clock;
        Nanoseconds clock_ns;
        std::int32_t seconds;
        std::int64_t ticks;  // boundary after midnight where the sleep ends
    };
    // 18 ticks a second and one more every five seconds; the first tick is partial.
    const std::vector<Case> cases = {
        {"00:00:00.00", 0, 1, 18},        {"00:00:00.03", 30 * kMs, 1, 18},
        {"00:00:00.06", 60 * kMs, 1, 19}, {"00:00:00.00", 0, 5, 91},
        {"00:00:00.00", 0, 7, 127},
    };
    for (const Case& c : cases) {
        start("clock " + c.clock + "\n");
        console().sleep_or_key(c.seconds);
        // Within the one cycle lost converting the time of day to whole cycles.
        EXPECT_NEAR(static_cast<double>(now()),
                    static_cast<double>(clock_ticks_from_midnight(c.ticks, c.clock_ns)), 1000.0)
            << c.clock << " " << c.seconds;
    }
}

TEST_F(ConsoleTest, SleepEndsWhenAKeyGoesDownAndLeavesItPending) {
    start("at 300 key space\n");
    console().sleep_or_key(1);
    EXPECT_EQ(now(), 300 * kMs);
    EXPECT_TRUE(console().read_key().is_blank());
    EXPECT_TRUE(console().read_key().empty());
}

TEST_F(ConsoleTest, ShiftAloneEndsTheSleepAndLeavesNothing) {
    start("at 250 key shift\n");
    console().sleep_or_key(1);
    EXPECT_EQ(now(), 250 * kMs);
    EXPECT_TRUE(console().read_key().empty());
}

TEST_F(ConsoleTest, AKeyAlreadyPendingDoesNotEndTheSleep) {
    // The second key comes after the timed end, near 989 ms, so it cannot be what ends the sleep.
    start("at 0 key a\nat 2000 key b\n");
    console().sleep_or_key(1);
    EXPECT_EQ(now(), clock_ticks_from_midnight(18, 0));
    EXPECT_EQ(console().read_key(), KeyText::character('a'));
}

TEST_F(ConsoleTest, SleepWithoutATimedLengthWaitsOnlyForAKey) {
    // Zero, negative and very large lengths all set no time limit, so the scripted key is what
    // ends the wait.
    for (const std::int32_t seconds : {0, -1, 131072}) {
        start("at 9000 key x\n");
        console().sleep_or_key(seconds);
        EXPECT_EQ(now(), 9000 * kMs) << seconds;
    }
}

// When the buffer is full the newest keystrokes are lost, and the oldest fifteen come out in
// order.
TEST_F(ConsoleTest, TheTypeAheadBufferHoldsFifteenKeystrokes) {
    std::string script;
    for (int i = 0; i < 17; ++i) {
        script += "at 10 key " + std::string(1, static_cast<char>('a' + i)) + "\n";
    }
    start(script);
    console().play_tone(200, 1);
    console().play_tone(200, 1);  // the keys go down during this wait
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(console().read_key(), KeyText::character(static_cast<std::uint8_t>('a' + i)));
    }
    EXPECT_TRUE(console().read_key().empty());  // p and q were dropped
}

TEST_F(ConsoleTest, KeystrokeTexts) {
    start("at 0 key f1\nat 0 key ctrl-break\nat 0 key up\nat 0 key Q\nat 0 key esc\n");
    // The explicit length is needed because the text begins with a zero byte, which would
    // otherwise end the literal at once.
    EXPECT_EQ(console().read_key().view(), std::string_view("\0;", 2));
    // Ctrl+Break's empty text is skipped.
    EXPECT_EQ(console().read_key().view(), std::string_view("\0H", 2));
    EXPECT_EQ(console().read_key().view(), "Q");
    EXPECT_TRUE(console().read_key().is_escape());
}

TEST_F(ConsoleTest, PollingWithNothingPendingSleepsInsteadOfSpinning) {
    start("at 5000 key x\n");
    EXPECT_TRUE(console().read_key().empty());
    EXPECT_EQ(host_->waits(), 0u);  // the first empty poll returns at once
    EXPECT_EQ(console().read_key(), KeyText::character('x'));
    EXPECT_EQ(host_->waits(), 1u);  // the second slept until the key went down
    EXPECT_EQ(now(), 5000 * kMs);
}

TEST_F(ConsoleTest, RandomSequenceUnseededAndSeeded) {
    start("");
    EXPECT_FLOAT_EQ(console().random_unit(), 0.7055475f);
    EXPECT_FLOAT_EQ(console().random_unit(), 0.5334240f);
    EXPECT_FLOAT_EQ(console().random_unit(), 0.5795186f);

    // 36000 (ten o'clock) as a double is 40E19400 00000000: 40E1 XOR 9400 = D4E1 replaces
    // bits 8 to 23 of the state, whose low byte stays.
    start("");
    // The console has just been rebuilt, which matters because seeding keeps the low byte: after
    // the three draws above, the same seed could give other numbers.
    console().seed_random(36000.0);
    EXPECT_FLOAT_EQ(console().random_unit(), 0.035091579f);
    EXPECT_FLOAT_EQ(console().random_unit(), 0.247916818f);
    EXPECT_FLOAT_EQ(console().random_unit(), 0.326665223f);
}

TEST_F(ConsoleTest, SecondsSinceMidnightCountHundredths) {
    start("clock 12:34:56.78\n");
    EXPECT_FLOAT_EQ(console().seconds_since_midnight(), 45296.78f);
    console().sleep_or_key(1);
    // The clock moves by 0.96 s, not 1: the sleep ends on the 18th tick boundary, and the first of
    // those ticks was already partly over.
    EXPECT_FLOAT_EQ(console().seconds_since_midnight(), 45297.74f);
}

}  // namespace
}  // namespace garvok
