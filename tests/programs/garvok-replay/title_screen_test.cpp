// The start-up, the title screen, the monochrome warning and the way out, through whole replays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/screen/charset.h"
#include "tests/support/first_difference.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

using test::replay;
using test::ReplayRun;

// A text dump split into its 25 character rows (as code points) and 25 colour rows.
struct TextDump {
    std::vector<std::u32string> characters;
    std::vector<std::string> colours;
};

// Decodes whole, well-formed UTF-8 into one element per character, so that an index into a row is
// a screen column. The lead byte gives the length and its upper bits, and each later byte adds
// six. For example E2 95 90 has length 3: E2 & 0F = 2, then 2 << 6 | 15 = 95 (hex), then 95 << 6 |
// 10 = 2550, the double horizontal line.
std::u32string decode_utf8(const std::string& line) {
    std::u32string out;
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // Shifting 0x7F by the length leaves just the lead byte's payload: mask 0x1F for two
        // bytes, 0x0F for three, 0x07 for four.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            c = (c << 6) |
                (static_cast<unsigned char>(line[i + static_cast<std::size_t>(k)]) & 0x3F);
        }
        out += c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Expects 50 lines, all ended by a newline. Only the character half is decoded; the colour half
// stays as plain text, two characters to a cell.
TextDump parse_text_dump(const std::string& text) {
    TextDump dump;
    std::size_t start = 0;
    for (int line = 0; line < 50; ++line) {
        const std::size_t end = text.find('\n', start);
        const std::string row = text.substr(start, end - start);
        if (line < 25) {
            dump.characters.push_back(decode_utf8(row));
        } else {
            dump.colours.push_back(row);
        }
        start = end + 1;
    }
    return dump;
}

// Runs the script with a dump added at 100 ms, so the script must leave the program running until
// then; the callers here press ESC at 200. The script comes without its last newline, which is
// added here. The replay's exit status goes out through `status`.
TextDump dump_at(const std::string& script, int& status) {
    const auto dir = test::scratch_directory("title-dump");
    const auto path = dir / "screen.txt";
    const ReplayRun run = replay(script + "\nat 100 dump " + path.string() + "\n");
    status = run.status;
    return parse_text_dump(test::read_file(path));
}

// One field of the title screen. Row and column count from 1, as on the machine's screen, and a
// text that is given must hold `length` characters, since the test indexes it that far.
struct TitleRow {
    int row;
    int column;
    const char* colour;  // foreground and background as the dump writes them
    std::string text;    // code page 437; empty where only the length is fixed
    std::size_t length;
};

// One corner, 22 double horizontal lines and the other corner make 24 characters, the width of the
// box's middle rows.
std::string box_rule(char left, char right) {
    return std::string(1, left) + std::string(22, '\xCD') + std::string(1, right);
}

// Builds the whole expected screen, blank and white on black, then lays the fields over it.
// Comparing complete rows also catches a stray character or colour outside the fields.
TEST(TitleScreen, EveryCellMatchesTheTitleLayout) {
    const std::vector<TitleRow> rows = {
        {5, 19, "f0", "", 3},
        {7, 12, "f0", "", 17},
        {10, 9, "a0", box_rule('\xD5', '\xB8'), 24},
        {11, 9, "a0", "\xB3        GARVOK        \xB3", 24},
        {12, 9, "a0", "\xB3                      \xB3", 24},
        {13, 9, "a0", "\xB3     Version 2.00     \xB3", 24},
        {14, 9, "a0", box_rule('\xD4', '\xBE'), 24},
        {17, 4, "f0", "", 33},
        {18, 5, "f0", "", 31},
        {21, 7, "e0", "Press space bar to continue", 27},
        {22, 7, "e0", "Press escape button to quit", 27},
    };
    // Starts at -1 so that the 0 expected at the end can only have come from the replay.
    int status = -1;
    const TextDump dump = dump_at("at 200 key esc", status);
    ASSERT_EQ(dump.characters.size(), 25u);
    std::vector<std::u32string> expected(25, std::u32string(40, U' '));
    std::vector<std::string> expected_colours(25, std::string());
    for (auto& line : expected_colours) {
        for (int c = 0; c < 40; ++c) {
            line += "f0";  // the clear in white on black
        }
    }
    for (const TitleRow& r : rows) {
        const auto row = static_cast<std::size_t>(r.row - 1);
        const auto column = static_cast<std::size_t>(r.column - 1);
        for (std::size_t i = 0; i < r.length; ++i) {
            // A cell takes two characters in a colour row, so screen column 9, index 8, starts at
            // offset 16.
            expected_colours[row].replace(2 * (column + i), 2, r.colour);
            if (!r.text.empty()) {
                // The cast matters where char is signed: '\xD5' would otherwise be negative
                // instead of code 213.
                expected[row][column + i] = cp437_to_unicode(static_cast<std::uint8_t>(r.text[i]));
            } else {
                // Texts of our own: they fill their field, starting and ending with a character.
                expected[row][column + i] = dump.characters[row][column + i];
            }
        }
        // The characters of such a field were copied from the dump, so comparing rows cannot fault
        // them. These checks on both ends fix where the text lies: the field at row 5, column 19,
        // length 3 must have something in columns 19 and 21.
        if (r.text.empty()) {
            EXPECT_NE(dump.characters[row][column], U' ') << "row " << r.row;
            EXPECT_NE(dump.characters[row][column + r.length - 1], U' ') << "row " << r.row;
        }
    }
    for (std::size_t row = 0; row < 25; ++row) {
        EXPECT_EQ(dump.characters[row], expected[row]) << "row " << row + 1;
        EXPECT_EQ(dump.colours[row], expected_colours[row]) << "row " << row + 1;
    }
    EXPECT_EQ(status, 0);
}

TEST(TitleScreen, TheMonochromeWarningIsInEightyColumns) {
    int status = -1;
    const TextDump dump = dump_at("monochrome\nat 200 key esc", status);
    // Indexes count from 0, so this is screen row 3. The blank closing the expected text shows
    // that the sentence ends there.
    EXPECT_EQ(dump.characters[2].substr(0, 9), U"HOLD IT! ");
    EXPECT_EQ(dump.characters[3].size(), 80u);
    EXPECT_NE(dump.characters[3][51], U' ');  // a 52-character line
    EXPECT_EQ(dump.characters[3][52], U' ');
    EXPECT_EQ(dump.characters[4].substr(0, 54),
              U"THIS PROGRAM USES GRAPHICS AND REQUIRES THAT ADAPTER. ");
    EXPECT_EQ(dump.characters[5].substr(0, 33), U"PRESS THE SPACE BAR TO CONTINUE. ");
    // The first two cells, both in colour 7 on 0, unlike the title's f0.
    EXPECT_EQ(dump.colours[2].substr(0, 4), "7070");
    EXPECT_EQ(status, 0);
}

// A script and how its replay must end: status 0 when the program leaves by itself, 3 when the
// script's `stop` ends it first.
struct KeyRule {
    const char* what;
    std::string script;
    int status;
    bool rests;        // the space bar's sixteenth-note rest was played
    std::string exit;  // the exit line, if the program ends by itself
};

TEST(TitleScreen, OnlyEscAndTheSpaceBarAct) {
    std::string ignored_keys;
    int at = 100;
    // The 16 keys come 50 ms apart from 100 to 850 ms, all before the ESC at 1000. An exit at
    // 1000.000 therefore proves that none of them ended the program.
    for (const char* key : {"a", "Z", "5", "enter", "tab", "backspace", "f1", "f10", "up", "del",
                            "home", "shift", "ctrl", "capslock", "ctrl-break", "#"}) {
        ignored_keys += "at " + std::to_string(at) + " key " + key + "\n";
        at += 50;
    }
    // The cases that end in `stop` expect status 3, which shows the program was still running.
    // With both keys at 0 ms, an ESC that was kept would give status 0 and a space bar that was
    // kept would play the rest.
    const std::vector<KeyRule> rules = {
        {"ESC quits", "at 300 key esc\n", 0, false, "300.000 exit 0"},
        {"other keys do nothing", ignored_keys + "at 1000 key esc\n", 0, false, "1000.000 exit 0"},
        {"keys typed before the title are discarded", "at 0 key space\nat 0 key esc\nstop 3000\n",
         3, false, ""},
        {"the space bar starts a match", "at 300 key space\nstop 1000\n", 3, true, ""},
        {"on the monochrome warning the space bar quits", "monochrome\nat 300 key space\n", 0,
         false, "300.000 exit 0"},
        {"on the monochrome warning ESC quits", "monochrome\nat 300 key esc\n", 0, false,
         "300.000 exit 0"},
        {"the monochrome warning ignores other keys", "monochrome\nat 100 key x\nstop 800\n", 3,
         false, ""},
    };
    for (const KeyRule& rule : rules) {
        const ReplayRun run = replay(rule.script);
        EXPECT_EQ(run.status, rule.status) << rule.what;
        // Compared both ways: the rest must be heard when a match starts and must be missing
        // otherwise.
        EXPECT_EQ(run.log.has_text("rest 75"), rule.rests) << rule.what;
        if (!rule.exit.empty()) {
            // The exit must be the log's last line and carry the time of the key itself, so
            // leaving takes no time on the replay's clock.
            EXPECT_EQ(run.log.written().back(), rule.exit) << rule.what;
        }
    }
}

TEST(TitleScreen, LeavingClearsTheScreenInGreyOnBlack) {
    // The two ways out differ in width: the title leaves 40 columns, the monochrome warning 80.
    for (const auto& [script, columns] : std::vector<std::pair<std::string, int>>{
             {"at 50 key esc\n", 40}, {"monochrome\nat 50 key space\n", 80}}) {
        // The display belongs to the test, so it can still be examined once the replay has
        // returned.
        Display display;
        const ReplayRun run = replay(script, display);
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(display.in_graphics_mode());
        EXPECT_EQ(display.columns(), columns);
        EXPECT_EQ(display.border_colour(), 0);
        for (int row = 1; row <= Display::kRows; ++row) {
            for (int column = 1; column <= columns; ++column) {
                const TextCell& cell = display.cell(row, column);
                // ASSERT stops at the first wrong cell, so a screen left uncleared does not give a
                // message per cell.
                ASSERT_EQ(cell.character, ' ') << row << "," << column;
                ASSERT_EQ(cell.foreground, 7);
                ASSERT_EQ(cell.background, 0);
            }
        }
    }
}

TEST(StartUp, TheRandomGeneratorIsSeededFromTheTimeOfDay) {
    // Two replays that differ only in their clock start matches that differ in their first
    // Garvok; the same clock gives the same match.
    const auto lane_log = [](const std::string& clock) {
        // The calls share one folder and file name, so the dump is read back before the next call
        // starts.
        const auto dir = test::scratch_directory("seed");
        const auto path = dir / "field.txt";
        // The dump at 2000 ms falls before the stop at 2100, with the match begun by the space bar
        // at 100.
        replay("clock " + clock + "\nat 100 key space\nat 2000 dump " + path.string() +
               "\nstop 2100\n");
        return test::read_file(path);
    };
    EXPECT_TRUE(test::same_lines(lane_log("10:00:00.00"), lane_log("10:00:00.00")));
    std::set<std::string> screens;
    for (const char* clock : {"10:00:00.00", "11:11:11.11", "12:34:56.78", "23:59:59.99"}) {
        screens.insert(lane_log(clock));
    }
    // Different seeds may still lead to the same field at that moment, so two distinct screens
    // among the four clocks are enough.
    EXPECT_GT(screens.size(), 1u);
}

}  // namespace
}  // namespace garvok
