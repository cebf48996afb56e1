/*
 * Checks when a held key repeats, and what it types, at times the tests make up. The time is an
 * argument of each press and poll, so a minute of holding takes no real time. A press or key_down
 * settles which key repeats, and take_due then counts the repeats fallen due since the last call.
 * One test runs a table of short stories through a single loop; the others look at the keystroke
 * repeated, at keys that stop the repeat, and at the next due time.
 */
#include "platform/machine/keyboard/key_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace garvok {

namespace {

// The cast drops any fraction of a nanosecond, so polls meant to fall just before or after a
// repeat keep some microseconds away from it.
constexpr Nanoseconds ms(double milliseconds) {
    return static_cast<Nanoseconds>(milliseconds * 1'000'000.0);
}

constexpr Keystroke kA{Keystroke::Kind::Character, 'a'};
constexpr Keystroke kB{Keystroke::Kind::Character, 'b'};
// The key's number is separate from what it types: release is given the number alone.
constexpr std::uint32_t kKeyA = 4;
constexpr std::uint32_t kKeyB = 5;

// The defaults let a plain press of 'a' be written as {Step::Press, 0}. A poll ignores `key` and
// `keystroke`; the table fills them in only to reach `expected_repeats`, the last member.
struct Step {
    enum Op { Press, PressAwaiting, Text, Release, ReleaseAll, Poll } op;
    double at_ms;
    std::uint32_t key = kKeyA;
    Keystroke keystroke = kA;
    int expected_repeats = 0;  // Poll
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Each case is a little story of presses, releases and polls; a poll expects the number of
// repeats that have fallen due since the last one. Repeats come 500 ms after the press, then
// every 91.74 ms (10.9 a second), counted from the press.
const Case kCases[] = {
    {"no repeat before half a second", {{Step::Press, 0}, {Step::Poll, 499.9, kKeyA, kA, 0}}},
    {"first repeat at half a second",
     {{Step::Press, 0},
      {Step::Poll, 500, kKeyA, kA, 1},
      {Step::Poll, 591.7, kKeyA, kA, 0},
      {Step::Poll, 591.75, kKeyA, kA, 1}}},
    {"about eleven a second after the delay",
     {{Step::Press, 0}, {Step::Poll, 1500, kKeyA, kA, 11}}},
    {"late polls do not shift the rhythm",
     {{Step::Press, 100},
      {Step::Poll, 650, kKeyA, kA, 1},
      {Step::Poll, 750, kKeyA, kA, 1},
      {Step::Poll, 875, kKeyA, kA, 1},
      {Step::Poll, 875.2, kKeyA, kA, 0},
      {Step::Poll, 875.3, kKeyA, kA, 1}}},
    {"released key stops",
     {{Step::Press, 0}, {Step::Release, 400}, {Step::Poll, 2000, kKeyA, kA, 0}}},
    {"another key takes over the repeat",
     {{Step::Press, 0},
      {Step::Press, 300, kKeyB, kB},
      {Step::Poll, 600, kKeyA, kA, 0},
      {Step::Poll, 800, kKeyA, kA, 1}}},
    {"releasing the other key leaves the repeat running",
     {{Step::Press, 0}, {Step::Release, 100, kKeyB}, {Step::Poll, 500, kKeyA, kA, 1}}},
    {"releasing the older key after a newer one changes nothing",
     {{Step::Press, 0},
      {Step::Press, 100, kKeyB, kB},
      {Step::Release, 200, kKeyA},
      {Step::Poll, 600, kKeyA, kA, 1}}},
    {"focus lost releases everything",
     {{Step::Press, 0}, {Step::ReleaseAll, 200}, {Step::Poll, 900, kKeyA, kA, 0}}},
    {"a key waits for its text before repeating",
     {{Step::PressAwaiting, 0},
      {Step::Poll, 0.5, kKeyA, kA, 0},
      {Step::Text, 1},
      {Step::Poll, 500, kKeyA, kA, 1}}},
    {"a key without a keystroke never repeats",
     {{Step::PressAwaiting, 0}, {Step::Poll, 5000, kKeyA, kA, 0}}},
    {"a long silence gives at most a buffer's worth",
     {{Step::Press, 0},
      {Step::Poll, 60000, kKeyA, kA, KeyRepeat::kMostAtOnce},
      {Step::Poll, 60001, kKeyA, kA, 0}}},
};

TEST(KeyRepeat, RepeatsLikeThePcKeyboard) {
    for (const Case& c : kCases) {
        // A fresh object for each case, so no held key or rhythm leaks into the next story.
        KeyRepeat repeat;
        int step_number = 0;
        for (const Step& step : c.steps) {
            ++step_number;
            const Nanoseconds at = ms(step.at_ms);
            switch (step.op) {
                case Step::Press: repeat.press(step.key, step.keystroke, at); break;
                // The key is down but has nothing to type yet. Its delay still runs from the
                // press: text arriving at 1 ms leaves the first repeat at 500 ms, not 501.
                case Step::PressAwaiting: repeat.press(step.key, std::nullopt, at); break;
                case Step::Text: repeat.set_keystroke(step.keystroke); break;
                case Step::Release: repeat.release(step.key); break;
                case Step::ReleaseAll: repeat.release_all(); break;
                case Step::Poll:
                    // For the press at 100 ms, repeats fall due at 600, 691.74, 783.49 and 875.23,
                    // so the poll at 875.2 finds none and the one at 875.3 finds one. After a
                    // minute's silence the surplus over kMostAtOnce is dropped, not handed to the
                    // next poll.
                    EXPECT_EQ(repeat.take_due(at), step.expected_repeats)
                        << c.name << ", step " << step_number;
                    break;
            }
        }
    }
}

TEST(KeyRepeat, RepeatsTheKeystrokeOfTheKeyPressedLast) {
    KeyRepeat repeat;
    repeat.press(kKeyA, kA, 0);
    repeat.press(kKeyB, kB, ms(10));
    // The repeat of 'b' is due at 510 ms and again near 602, so just one has come by 600.
    ASSERT_EQ(repeat.take_due(ms(600)), 1);
    ASSERT_TRUE(repeat.keystroke().has_value());
    EXPECT_EQ(repeat.keystroke()->code, 'b');
}

// A key going down after a held 'a': what it gives decides whether it repeats, and whether the
// held key goes on repeating.
TEST(KeyRepeat, KeyDownRepeatsKeystrokesAndNotShiftKeysOrBreak) {
    // The counts tell the outcomes apart: by 1100 ms the new key has repeated 6 times, from 600 to
    // about 1058.7, whereas an 'a' left running would have given 7. Zero shows that the held key
    // was stopped too.
    const struct {
        const char* name;
        std::optional<Keystroke> keystroke;
        int expected_repeats;  // by 1 s after the second key went down at 100 ms
        bool awaits_text;
    } cases[] = {
        {"a character repeats", Keystroke::character('b'), 6, false},
        {"a key without a character repeats", Keystroke::extended(72), 6, false},
        {"Shift stops the repeat", Keystroke::modifier(42), 0, false},
        {"Pause stops the repeat", Keystroke::modifier(), 0, false},
        {"Ctrl+Break stops the repeat", Keystroke::break_key(), 0, false},
        {"a key whose character comes as text waits for it", std::nullopt, 0, true},
    };
    for (const auto& c : cases) {
        KeyRepeat repeat;
        repeat.key_down(kKeyA, kA, 0);
        repeat.key_down(kKeyB, c.keystroke, ms(100));
        EXPECT_EQ(repeat.awaiting_keystroke(), c.awaits_text) << c.name;
        EXPECT_EQ(repeat.take_due(ms(1100)), c.expected_repeats) << c.name;
    }
}

TEST(KeyRepeat, TellsWhenTheNextRepeatFallsDue) {
    KeyRepeat repeat;
    EXPECT_FALSE(repeat.next_due().has_value());
    repeat.press(kKeyA, kA, ms(1000));
    EXPECT_EQ(repeat.next_due(), ms(1500));
    // Called for its effect: a repeat due exactly now is taken, which moves the next one on by an
    // interval.
    repeat.take_due(ms(1500));
    EXPECT_EQ(repeat.next_due(), ms(1500) + KeyRepeat::kInterval);
    repeat.release(kKeyA);
    EXPECT_FALSE(repeat.next_due().has_value());
}

}  // namespace

}  // namespace garvok
