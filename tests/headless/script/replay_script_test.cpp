// The script language's own forms: the clock to the microsecond, raw keystrokes, lines that can
// never take effect, how faulty lines are quoted, the order of the timed lines, and reading a
// script a piece at a time up to the longest line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/session/script/replay_script.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

// Parsed times are counts of nanoseconds, while `at` and `stop` lines are written in milliseconds;
// the expected values are put together from these two units, so `at 7.5` is 7'500 * kUs.
constexpr Nanoseconds kUs = 1'000;
constexpr Nanoseconds kSecond = 1'000'000'000;

// The clock becomes the time since midnight: 12:34:56.78 is 12 * 3600 + 34 * 60 + 56 = 45,296
// seconds and 780,000 microseconds. The decimals are a fraction, so .5 means 500,000 microseconds
// and .000001 just one.
TEST(ReplayScript, TheClockTakesOneToSixDecimalsOfASecond) {
    struct Case {
        std::string text;
        Nanoseconds time_of_day;
    };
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

// One to six decimals must follow the point, with nothing behind them; a minute of 60 and an hour
// of a single digit are refused too. None of these may be rounded or cut to a usable time.
TEST(ReplayScript, AClockWithoutDecimalsOrWithSevenIsRefused) {
    for (const std::string text : {"10:00:00", "10:00:00.", "10:00:00.1234567", "10:00:00.1a",
                                   "10:60:00.00", "1:00:00.000"}) {
        // Refusal is by exception, so getting past the call is the failure. ADD_FAILURE does not
        // end the test, and the loop goes on to the remaining texts.
        try {
            parse_replay_script("clock " + text + "\n", "s");
            ADD_FAILURE() << text << " was taken";
        } catch (const ReplayScriptError& error) {
            // rfind at position 0 can match only at the start, which makes this a prefix test:
            // script name, line number and kind of fault are fixed, the rest of the message is
            // left open.
            EXPECT_EQ(error.message.rfind("s:1: bad time of day", 0), 0u) << error.message;
        }
    }
}

// The number is decimal even with a leading zero: `code 010` is 10, not octal 8, and the event's
// name carries it without the zero. Character code 0 is allowed, whereas scan codes begin at 1.
TEST(ReplayScript, RawKeysTypeACharacterCodeOrZeroThenAScanCode) {
    struct Case {
        std::string form;
        Keystroke key;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"code 1", Keystroke::character(pc_key::kCtrlA), "code 1"},
        {"code 0", Keystroke::character(0), "code 0"},
        {"code 010", Keystroke::character(pc_key::kCtrlEnter), "code 10"},
        {"code 127", Keystroke::character(pc_key::kCtrlBackspace), "code 127"},
        {"code 255", Keystroke::character(255), "code 255"},
        {"scan 1", Keystroke::extended(1), "scan 1"},
        {"scan 15", Keystroke::extended(pc_key::kShiftTab), "scan 15"},
        {"scan 59", Keystroke::extended(pc_key::kF1), "scan 59"},
        {"scan 255", Keystroke::extended(255), "scan 255"},
    };
    for (const Case& c : cases) {
        const ReplayScript script = parse_replay_script("at 7.5 key " + c.form + "\n");
        ASSERT_EQ(script.events.size(), 1u) << c.form;
        const ReplayEvent& event = script.events[0];
        EXPECT_EQ(event.at, 7'500 * kUs);
        EXPECT_EQ(event.name, c.name);
        // A raw form gives exactly one keystroke, with no Shift put before it as there is for a
        // capital such as Z.
        ASSERT_EQ(event.keys.size(), 1u) << c.form;
        EXPECT_EQ(event.keys[0].kind, c.key.kind) << c.form;
        EXPECT_EQ(event.keys[0].code, c.key.code) << c.form;
    }
}

TEST(ReplayScript, RawKeysOutOfRangeAreRefused) {
    for (const std::string form : {"code 256", "code 1000", "code -1", "code x", "code 1.0",
                                   "scan 0", "scan 256", "scan", "keycode 5", "space 1"}) {
        try {
            parse_replay_script("at 1 key " + form + "\n", "s");
            ADD_FAILURE() << form << " was taken";
        } catch (const ReplayScriptError& error) {
            // The forms fail for different reasons, so only the script name and line number are
            // compared.
            EXPECT_EQ(error.message.rfind("s:1: ", 0), 0u) << error.message;
        }
    }
}

// Whether a picture comes too late is judged by the last stop line, not by the one in force when
// it was read: the dump at 600 lies after the first stop at 500 but before the final one at 800
// and draws no warning, while the screen at 900 does.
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
    // Without a stop line the limit is one hour, 3,600,000 ms. One microsecond past it draws the
    // warning; the exact hour, in the next check, is still in time.
    EXPECT_EQ(parse_replay_script("at 3600000.001 screen x.png\n", "t").warnings,
              (std::vector<std::string>{"t:1: warning: after the default stop at one hour, never "
                                        "written: at 3600000.001 screen x.png"}));
    // A repeated monochrome line changes nothing, so it is not reported as a replacement.
    EXPECT_TRUE(
        parse_replay_script("at 3600000 screen x.png\nmonochrome\nmonochrome\n").warnings.empty());
}

// A recording cut off in the middle of a line (a full disk, a crash) plays up to that line,
// which is warned of; a faulty line that has its line end, or is not the last, is still refused.
struct CutCase {
    std::string text;
    std::size_t keys;  // played; none when refused
    std::string said;  // the warning, or the refusal
};

TEST(ReplayScript, AnUnfinishedLastLineIsWarnedOfAndTheRestPlays) {
    // Two keys in whole lines, which must still play whatever the cut line after them looks like.
    const std::string whole = "clock 10:00:00.00\nat 100 key space\nat 200 key a\n";
    const std::vector<CutCase> cases = {
        {whole + "at 300 ke", 2,
         "r:4: warning: unfinished last line (no line end), not played: at 300 ke"},
        {whole + "at 3", 2, "r:4: warning: unfinished last line (no line end), not played: at 3"},
        {whole + "sto", 2, "r:4: warning: unfinished last line (no line end), not played: sto"},
        // A cut that leaves a whole line is that line.
        {whole + "at 300 key b", 3, ""},
        {whole + "stop 900", 2, ""},
        // Refused as before: the faulty line has its end, or lines follow it.
        {whole + "at 300 ke\n", 0, "r:4: not a script line: at 300 ke"},
        {"clock 10:00:00.00\nat 100 ke\nat 200 key a", 0, "r:2: not a script line: at 100 ke"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.text);
        // One body serves both outcomes. A script wrongly taken fails on the event count, because
        // each refused case also holds a sound key line; a script wrongly refused fails on the
        // zero check in the handler.
        try {
            const ReplayScript script = parse_replay_script(c.text, "r");
            EXPECT_EQ(script.events.size(), c.keys);
            // The warning must be the sole one, and an empty `said` demands none at all.
            EXPECT_EQ(script.warnings, c.said.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.said});
        } catch (const ReplayScriptError& error) {
            EXPECT_EQ(c.keys, 0u) << error.message;
            EXPECT_EQ(error.message, c.said);
        }
    }
}

TEST(ReplayScript, FaultyLinesAreQuotedSafely) {
    try {
        // Printed raw, ESC ] 0 ; text BEL sets the window title in many terminals, so control
        // bytes have to be quoted in hexadecimal.
        parse_replay_script("at 1 screen \x1b]0;owned\a " + std::string(200, 'z') + "\n", "s");
        ADD_FAILURE() << "taken";
    } catch (const ReplayScriptError& error) {
        // The quote takes the first 80 bytes of the line, each counted once however long its
        // escape is. The text before the z's is 12 + 1 + 8 + 1 + 1 = 23 bytes, which leaves room
        // for 57 of the 200 z's before the dots.
        EXPECT_EQ(error.message, "s:1: not a script line: at 1 screen \\x1b]0;owned\\x07 " +
                                     std::string(80 - 23, 'z') + "...");
    }
}

// A file name goes to the system as a C string, which a NUL would cut short.
TEST(ReplayScript, FileNamesWithANulAreRefused) {
    for (const std::string what : {"screen", "dump"}) {
        try {
            // The NUL is added as a string of length one. Inside the literal it would end the text
            // there, and the parser would be given just the name `ok`.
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
    // The key acts at the very time it is typed, and the log keeps `code 27` instead of turning it
    // into `esc`.
    EXPECT_EQ(run.log.written(),
              (std::vector<std::string>{"0.000 start", "500.000 key code 27", "500.000 exit 0"}));
}

// Every timed line as the run sees it, one text a line.
std::vector<std::string> described_events(const ReplayScript& script) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < script.events.size(); ++i) {
        const ReplayEvent event = script.events[i];
        // Time in nanoseconds, script line, kind and name come first, then each keystroke as
        // kind/code. Pictures type nothing, so their text ends at the word `types`.
        std::string line = std::to_string(event.at) + " line " + std::to_string(event.line) +
                           " kind " + std::to_string(static_cast<int>(event.kind)) + " " +
                           std::string(event.name) + " types";
        for (const Keystroke& key : event.keys) {
            line +=
                " " + std::to_string(static_cast<int>(key.kind)) + "/" + std::to_string(key.code);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(ReplayScript, AtOneTimeKeysComeFirstThenPicturesEachInScriptOrder) {
    const ReplayScript script = parse_replay_script(
        "at 500 dump a.txt\n"
        "at 500 key x\n"
        "at 100 screen b.png\n"
        "at 500 key Z\n"
        "at 100 key code 7\n"
        "at 500 screen c.png\n");
    // Z takes two keystrokes, the modifier 42 for Shift and then character 90; x needs no Shift
    // and gives 120 alone.
    EXPECT_EQ(described_events(script), (std::vector<std::string>{
                                            "100000000 line 5 kind 0 code 7 types 0/7",
                                            "100000000 line 3 kind 1 b.png types",
                                            "500000000 line 2 kind 0 x types 0/120",
                                            "500000000 line 4 kind 0 Z types 2/42 0/90",
                                            "500000000 line 1 kind 2 a.txt types",
                                            "500000000 line 6 kind 1 c.png types",
                                        }));
}

// A script that uses every form: line ends with and without a carriage return, comments, blank
// lines, warnings, and a last line without its end.
const std::string kEveryForm =
    "# made by hand\r\n"
    "clock 10:00:00.25\n"
    "\n"
    "  \tmonochrome\n"
    "at 100 key space\r\n"
    "at 100.5 dump board.txt\n"
    "at 90 key scan 59\n"
    "clock 11:00:00.00\n"
    "at 7000 screen late.png\n"
    "stop 5000\n"
    "at 4000 key A";

TEST(ReplayScript, AScriptReadInPiecesCutAnywhereIsTheWholeScript) {
    const ReplayScript whole = parse_replay_script(kEveryForm, "s");
    // The screen at 7000 is still among the five events although it lies after the stop at 5000
    // and is warned of. Fixing the counts first keeps the comparisons below from passing on empty
    // lists.
    ASSERT_EQ(whole.events.size(), 5u);
    ASSERT_EQ(whole.warnings.size(), 2u);
    // Pieces of one byte part each carriage return from its line feed and cut through every word
    // and number, so the parser has to carry an unfinished line from call to call.
    for (const std::size_t piece_length : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        ReplayScriptParser parser("s");
        for (std::size_t at = 0; at < kEveryForm.size(); at += piece_length) {
            // substr stops at the end of the text, so the last piece may be shorter.
            parser.add_text(std::string_view(kEveryForm).substr(at, piece_length));
        }
        // The last line has no line end, so only finish can settle that it is complete.
        const ReplayScript pieces = parser.finish();
        EXPECT_EQ(described_events(pieces), described_events(whole)) << piece_length;
        EXPECT_EQ(pieces.warnings, whole.warnings) << piece_length;
        EXPECT_EQ(pieces.clock, whole.clock);
        EXPECT_EQ(pieces.stop, whole.stop);
        EXPECT_TRUE(pieces.monochrome);
    }
}

TEST(ReplayScript, WarningsGoWhereTheReaderIsToldAsSoonAsTheyAreKnown) {
    std::vector<std::string> told;
    // The callback holds `told` by reference, so `told` is declared first and outlives the parser.
    ReplayScriptParser parser("s",
                              [&told](const std::string& warning) { told.push_back(warning); });
    parser.add_text("stop 10\nat 20 dump late.txt\nstop 15\n");
    EXPECT_EQ(told, (std::vector<std::string>{"s:3: warning: replaces the stop line 1, which "
                                              "never takes effect: stop 15"}));
    const ReplayScript script = parser.finish();
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(told.back(),
              "s:2: warning: after the stop on line 3, never written: at 20 dump late.txt");
    // Warnings handed to the callback are not kept in the script as well.
    EXPECT_TRUE(script.warnings.empty());
}

TEST(ReplayScript, ALineLongerThanAnyScriptLineIsRefusedBeforeItEnds) {
    constexpr std::size_t kLongest = ReplayScriptParser::kLongestLine;
    // The limit counts the bytes of a line without its line end: `#` and kLongest - 1 x's lie
    // exactly on it, and are taken whether a carriage return and line feed follow or nothing does.
    const std::string longest = "#" + std::string(kLongest - 1, 'x');
    EXPECT_NO_THROW(parse_replay_script("at 1 key a\n" + longest + "\r\nat 2 key b\n"));
    EXPECT_NO_THROW(parse_replay_script(longest));
    EXPECT_THROW(parse_replay_script(longest + "x\n"), ReplayScriptError);
    EXPECT_THROW(parse_replay_script(longest + "x\r\n"), ReplayScriptError);
    const std::string expected =
        "s:2: longer than a script line can be (16384 bytes): #" + std::string(79, 'x') + "...";
    // The limit is crossed at a different point for each size: at byte 16,385 with single bytes,
    // within the 17th piece of 1000. For the largest size substr yields only the 16,384 bytes of
    // `longest`, so the first piece is still taken and the second is refused.
    for (const std::size_t piece_length : {std::size_t{1}, std::size_t{1000}, kLongest * 2}) {
        ReplayScriptParser parser("s");
        parser.add_text("at 1 key a\n");
        try {
            // Never ended: the line is refused once it is too long, whatever follows.
            for (std::size_t i = 0; i < 3 * kLongest; i += piece_length) {
                parser.add_text(i == 0 ? longest.substr(0, piece_length)
                                       : std::string(piece_length, 'x'));
            }
            ADD_FAILURE() << "taken in pieces of " << piece_length;
        } catch (const ReplayScriptError& error) {
            // The message is the same for all sizes: it quotes the first 80 bytes, `#` and 79 x's,
            // and does not depend on how much had arrived.
            EXPECT_EQ(error.message, expected) << piece_length;
        }
    }
}

}  // namespace
}  // namespace garvok
