// The replay script's own forms: the clock to the microsecond, raw keystrokes, lines that can
// never take effect, and how faulty lines are quoted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/replay_script.h"
#include "platform/pc_keyboard.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

// Feeds short script texts to parse_replay_script and compares the resulting clock, stop, events
// and warnings with expected values, or the start of a ReplayScriptError's message for lines that
// must be refused. Most tests walk a table of forms, so a new form needs only a new row. The
// source name passed as second argument comes back at the head of each message, followed by the
// line number. The last test goes further and plays a script through test::replay, checking the
// exit status and the log.
constexpr Nanoseconds kUs = 1'000;
constexpr Nanoseconds kSecond = 1'000'000'000;

TEST(ReplayScript, TheClockTakesOneToSixDecimalsOfASecond) {
    struct Case {
        std::string text;
        Nanoseconds time_of_day;
    };
    // The decimals are a fraction of a second, not a count of units: .5 is 500,000 microseconds
    // and .78 is 780,000. 12:34:56 is 12 * 3600 + 34 * 60 + 56 = 45,296 seconds.
    const std::vector<Case> cases = {
        {"10:00:00.00", 36'000 * kSecond},
        {"12:34:56.78", 45'296 * kSecond + 780'000 * kUs},
        {"00:00:00.5", 500'000 * kUs},
        {"10:00:00.123456", 36'000 * kSecond + 123'456 * kUs},
        {"23:59:59.999999", 86'399 * kSecond + 999'999 * kUs},
        {"00:00:01.000001", kSecond + kUs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_replay_script("clock " + c.text + "\n").clock, c.time_of_day) << c.text;
    }
}

TEST(ReplayScript, AClockWithoutDecimalsOrWithSevenIsRefused) {
    // Besides the decimals, a minute of 60 and an hour of one digit are refused.
    for (const std::string text : {"10:00:00", "10:00:00.", "10:00:00.1234567", "10:00:00.1a",
                                   "10:60:00.00", "1:00:00.000"}) {
        try {
            // Reached only when the parser did not throw, so a form wrongly accepted fails here by
            // name.
            parse_replay_script("clock " + text + "\n", "s");
            ADD_FAILURE() << text << " was taken";
        } catch (const ReplayScriptError& error) {
            // rfind from position 0 can match only at the start, so this tests a prefix and leaves
            // the rest of the message free.
            EXPECT_EQ(error.message.rfind("s:1: bad time of day", 0), 0u) << error.message;
        }
    }
}

TEST(ReplayScript, RawKeysTypeACharacterCodeOrZeroThenAScanCode) {
    struct Case {
        std::string form;
        KeyDown key;
        std::string name;
    };
    // Numbers are decimal even with a leading zero: 010 is 10, not octal 8, and the event's name
    // drops the zero.
    const std::vector<Case> cases = {
        {"code 1", KeyDown::character(pc_key::kCtrlA), "code 1"},
        {"code 0", KeyDown::character(0), "code 0"},
        {"code 010", KeyDown::character(pc_key::kCtrlEnter), "code 10"},
        {"code 127", KeyDown::character(pc_key::kCtrlBackspace), "code 127"},
        {"code 255", KeyDown::character(255), "code 255"},
        {"scan 1", KeyDown::extended(1), "scan 1"},
        {"scan 15", KeyDown::extended(pc_key::kShiftTab), "scan 15"},
        {"scan 59", KeyDown::extended(pc_key::kF1), "scan 59"},
        {"scan 255", KeyDown::extended(255), "scan 255"},
    };
    for (const Case& c : cases) {
        const ReplayScript script = parse_replay_script("at 7.5 key " + c.form + "\n");
        // An ASSERT, since the lines below index the first event.
        ASSERT_EQ(script.events.size(), 1u) << c.form;
        const ReplayEvent& event = script.events[0];
        EXPECT_EQ(event.at, 7'500 * kUs);
        EXPECT_EQ(event.name, c.name);
        ASSERT_EQ(event.keys.size(), 1u) << c.form;
        EXPECT_EQ(event.keys[0].kind, c.key.kind) << c.form;
        EXPECT_EQ(event.keys[0].code, c.key.code) << c.form;
    }
}

TEST(ReplayScript, RawKeysOutOfRangeAreRefused) {
    // Zero is a valid character code but not a valid scan code, and a named key such as space
    // takes no number.
    for (const std::string form : {"code 256", "code 1000", "code -1", "code x", "code 1.0",
                                   "scan 0", "scan 256", "scan", "keycode 5", "space 1"}) {
        try {
            parse_replay_script("at 1 key " + form + "\n", "s");
            ADD_FAILURE() << form << " was taken";
        } catch (const ReplayScriptError& error) {
            EXPECT_EQ(error.message.rfind("s:1: ", 0), 0u) << error.message;
        }
    }
}

TEST(ReplayScript, LinesThatCanNeverTakeEffectAreWarnedOfOnce) {
    const ReplayScript script = parse_replay_script(
        "clock 10:00:00.00\n"
        "stop 500\n"
        "at 400 screen early.png\n"
        "at 500 dump at-the-stop.txt\n"
        "at 900 screen late.png\n"
        "clock 11:00:00.00\n"
        "at 600 dump late.txt\n"
        "at 700 key esc\n"
        "stop 800\n",
        "s.txt");
    // Replaced lines are reported first, then events past the stop, which are judged by the final
    // stop of 800: the dump at 600 draws no warning, though it lies after the replaced stop of
    // 500.
    EXPECT_EQ(script.warnings,
              (std::vector<std::string>{
                  "s.txt:6: warning: replaces the clock line 1, which never takes effect: "
                  "clock 11:00:00.00",
                  "s.txt:9: warning: replaces the stop line 2, which never takes effect: "
                  "stop 800",
                  "s.txt:5: warning: after the stop on line 9, never written: "
                  "at 900 screen late.png",
              }));
    // The later lines count, as they always did.
    EXPECT_EQ(script.stop, 800'000 * kUs);
    EXPECT_EQ(script.clock, 39'600 * kSecond);
    // One hour is 3,600,000 ms, so .001 lies a single microsecond past the default stop.
    EXPECT_EQ(parse_replay_script("at 3600000.001 screen x.png\n", "t").warnings,
              (std::vector<std::string>{"t:1: warning: after the default stop at one hour, never "
                                        "written: at 3600000.001 screen x.png"}));
    // An event exactly at the stop still counts, and a repeated monochrome changes nothing worth a
    // warning.
    EXPECT_TRUE(
        parse_replay_script("at 3600000 screen x.png\nmonochrome\nmonochrome\n").warnings.empty());
}

TEST(ReplayScript, FaultyLinesAreQuotedSafely) {
    try {
        parse_replay_script("at 1 screen \x1b]0;owned\a " + std::string(200, 'z') + "\n", "s");
        ADD_FAILURE() << "taken";
    } catch (const ReplayScriptError& error) {
        // The quote keeps 80 characters of the raw line, counted before escaping: 23 come before
        // the first z, leaving 57 of the 200, although each control character is printed as four.
        EXPECT_EQ(error.message, "s:1: not a script line: at 1 screen \\x1b]0;owned\\x07 " +
                                     std::string(80 - 23, 'z') + "...");
    }
}

// A file name goes to the system as a C string, which a NUL would cut short.
TEST(ReplayScript, FileNamesWithANulAreRefused) {
    for (const std::string what : {"screen", "dump"}) {
        try {
            // The NUL is added as a counted string because a plain literal would end at it, losing
            // the rest of the name.
            parse_replay_script("at 1 " + what + " ok" + std::string(1, '\0') + "evil.png\n", "s");
            ADD_FAILURE() << what << " was taken";
        } catch (const ReplayScriptError& error) {
            EXPECT_EQ(error.message.rfind("s:1: bad file name (a NUL in it)", 0), 0u)
                << error.message;
        }
    }
}

TEST(ReplayScript, ARawKeyPlaysLikeItsNamedKeyAndIsLoggedInItsRawForm) {
    // Character code 27 is ESC: on the title it ends the program.
    const auto run = test::replay("at 500 key code 27\n");
    EXPECT_EQ(run.status, 0);
    // The key and the exit share the time 500.000, and the script needs no stop line because the
    // key ends the run.
    EXPECT_EQ(run.log.written(),
              (std::vector<std::string>{"0.000 start", "500.000 key code 27", "500.000 exit 0"}));
}

}  // namespace
}  // namespace garvok
