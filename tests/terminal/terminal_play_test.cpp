// garvok --terminal for real, in panes of tmux servers of their own: the picture read back cell
// by cell and compared with what the replay runner shows of the same screen (the title in half
// blocks pixel for pixel at 320 x 100 cells and centred in a larger pane, as text at 80 x 25 in
// 24-bit, 256 and 16 colours, the monochrome warning, a recorded match's verdict), the terminal
// too small or resized, every way out with the terminal given back as the shell left it, job
// control, the terminals that are refused, the sound here and over ssh, and a recorded session
// replayed.
//
// Each pane runs garvok from a small shell script that prints a line first and, once garvok
// has ended, a line with its exit status, then waits for a line before it exits with that
// status: so the test reads the normal screen as the shell has it back (the line before, what
// garvok said on leaving, the status) and the cursor while the pane is still alive (tmux hides
// the cursor of a pane whose program has ended).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/replay_runs.h"
#include "tests/support/shell_text.h"
#include "tests/terminal/colour_terminal.h"
#include "tests/terminal/pane_cells.h"
#include "tests/terminal/png_pixels.h"
#include "tests/terminal/test_scratch.h"
#include "tests/terminal/text_runs.h"
#include "tests/terminal/tmux_pane.h"

namespace garvok::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sanitizer builds start and draw slowly; a screen that is right comes long before this.
constexpr auto kPatience = 20s;

// The PC's sixteen colours as RGB.
constexpr std::array<std::uint32_t, 16> kPcRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

const std::string kBefore = "before-garvok";

std::string status_line(int status) {
    return "garvok-status=" + std::to_string(status);
}

// garvok with these arguments, run from the shell script described above (no core file left
// behind by a program ended by a fault).
std::vector<std::string> garvok_from_shell(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {
        "sh",
        "-c",
        "ulimit -c 0; printf '%s\\n' '" + kBefore +
            "'; \"$@\"; s=$?; printf 'garvok-status=%d\\n' \"$s\"; read reply; exit \"$s\"",
        "garvok-test",
        GARVOK_EXECUTABLE,
        "--terminal"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// What the replay runner shows of a screen.
struct TextDump {
    int columns = 0;
    std::vector<std::u32string> text;  // 25 rows
    std::vector<std::string> colours;  // 25 rows of two hex digits a cell
    int foreground(int row, int column) const { return digit(row, column, 0); }
    int background(int row, int column) const { return digit(row, column, 1); }

private:
    int digit(int row, int column, int which) const {
        const char c =
            colours[static_cast<std::size_t>(row)][static_cast<std::size_t>(column * 2 + which)];
        return c <= '9' ? c - '0' : c - 'a' + 10;
    }
};

// The replay runner's dump of the screen one second in, with these lines before.
TextDump replay_dump(const std::string& lines_before) {
    const TestScratch dir("terminal-dump");
    const auto file = dir / "screen.txt";
    const CommandRun run = run_replay_command(
        lines_before + "at 1000 dump " + file.string() + "\nstop 1500\n", dir.path());
    TextDump dump;
    EXPECT_EQ(run.status, 3) << run.err;
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), 50u) << run.err;
    if (lines.size() == 50) {
        for (int row = 0; row < 25; ++row) {
            dump.text.push_back(utf8_code_points(lines[static_cast<std::size_t>(row)]));
            dump.colours.push_back(lines[static_cast<std::size_t>(row) + 25]);
        }
        dump.columns = static_cast<int>(dump.text[0].size());
    }
    return dump;
}

// The replay runner's picture of the title, 320 x 200 pixels of 0xRRGGBB.
std::vector<std::uint32_t> replay_title_picture() {
    const TestScratch dir("terminal-png");
    const auto file = dir / "title.png";
    const CommandRun run =
        run_replay_command("at 1000 screen " + file.string() + "\nstop 1500\n", dir.path());
    EXPECT_EQ(run.status, 3) << run.err;
    std::vector<std::uint32_t> picture = png_pixels(file.string());
    EXPECT_EQ(picture.size(), 320u * 200u);
    return picture;
}

std::string hex(std::uint32_t rgb) {
    return describe(CellColour::rgb(rgb));
}

// How a terminal shows the PC's colours: not at all (monochrome), as 24-bit RGB, as the nearest
// of the 256 colours' fixed ones (the 6 x 6 x 6 cube and the grey ramp, 16 to 255), or as one
// of the 16 (whose numbers order red and blue the other way round from the PC's).
enum class Colours { None, Rgb, Palette256, Sixteen };

std::uint32_t palette256_rgb(int number) {
    if (number >= 232) {
        const auto grey = static_cast<std::uint32_t>(8 + 10 * (number - 232));
        return grey * 0x010101;
    }
    constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
    const int cube = number - 16;
    return (kLevels[static_cast<std::size_t>(cube / 36)] << 16) |
           (kLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8) |
           kLevels[static_cast<std::size_t>(cube % 6)];
}

int nearest_of_256(std::uint32_t rgb) {
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        int sum = 0;
        for (const int shift : {16, 8, 0}) {
            const int d =
                static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            sum += d * d;
        }
        return sum;
    };
    int best = 16;
    for (int number = 17; number < 256; ++number) {
        if (distance(palette256_rgb(number), rgb) < distance(palette256_rgb(best), rgb)) {
            best = number;
        }
    }
    return best;
}

CellColour shown_colour(Colours colours, int pc_colour) {
    static constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};
    const auto rgb = kPcRgb[static_cast<std::size_t>(pc_colour)];
    switch (colours) {
        case Colours::None: return {};
        case Colours::Rgb: return CellColour::rgb(rgb);
        case Colours::Palette256:
            return CellColour::numbered(static_cast<std::uint32_t>(nearest_of_256(rgb)));
        case Colours::Sixteen:
            return CellColour::numbered(static_cast<std::uint32_t>(
                kAnsiOfPc[static_cast<std::size_t>(pc_colour % 8)] + (pc_colour & 8)));
    }
    return {};
}

// Where the pane's text differs from the dump (empty if nowhere), with each 40-column character
// followed by a blank in the same colours, shown as `colours` says.
std::string text_difference(const PaneCells& cells, const TextDump& dump, Colours colours) {
    if (dump.columns == 0) {
        return "no dump to compare with";
    }
    const int cells_per_character = 80 / dump.columns;
    if (cells.height() != 25 || cells.width != 80) {
        return "the pane is not 80 x 25";
    }
    if (colours == Colours::None && cells.any_colour_code) {
        return "a colour code on a monochrome terminal";
    }
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < dump.columns; ++column) {
            for (int part = 0; part < cells_per_character; ++part) {
                const Cell& cell = cells.at(row, column * cells_per_character + part);
                const char32_t expected =
                    part == 0
                        ? dump.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
                        : U' ';
                std::ostringstream where;
                where << "row " << row + 1 << ", column " << column + 1
                      << (part == 0 ? "" : " (its blank)") << ": ";
                if (cell.character != expected) {
                    return where.str() + "'" + utf8_of(cell.character) + "' instead of '" +
                           utf8_of(expected) + "'";
                }
                const CellColour background = shown_colour(colours, dump.background(row, column));
                const CellColour foreground = shown_colour(colours, dump.foreground(row, column));
                if (cell.background != background) {
                    return where.str() + "background " + describe(cell.background) +
                           " instead of " + describe(background);
                }
                // A blank's foreground cannot be seen.
                if (cell.character != U' ' && cell.foreground != foreground) {
                    return where.str() + "foreground " + describe(cell.foreground) +
                           " instead of " + describe(foreground);
                }
                if (cell.reverse) {
                    return where.str() + "in reverse video";
                }
            }
        }
    }
    return {};
}

bool garvok_ended(const std::string& capture) {
    return capture.find("garvok-status=") != std::string::npos;
}

// Waits until the pane shows the dump as text; the last difference if it never does, or what
// the pane shows if garvok has ended instead.
std::string wait_for_text(const TmuxPane& pane, const TextDump& dump, Colours colours) {
    std::string difference;
    std::string capture;
    const bool shown = pane.wait_for_capture(
        [&](const std::string& text) {
            difference = text_difference(decode_capture(text, 80), dump, colours);
            return difference.empty() || garvok_ended(text);
        },
        kPatience, capture);
    if (shown && difference.empty()) {
        return {};
    }
    return (garvok_ended(capture) ? "garvok ended" : difference) + "\nlast capture:\n" + capture;
}

std::string pixel_difference(const std::vector<std::uint32_t>& shown,
                             const std::vector<std::uint32_t>& expected) {
    if (shown.size() != expected.size()) {
        return std::to_string(shown.size()) + " pixels instead of " +
               std::to_string(expected.size());
    }
    int count = 0;
    std::string first;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != expected[at] && count++ == 0) {
            first = "pixel (" + std::to_string(at % 320) + ", " + std::to_string(at / 320) +
                    ") is " + hex(shown[at]) + " instead of " + hex(expected[at]);
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, first " + first;
}

// Waits until the pane's half blocks hold a picture that `fits`, which says what is wrong with
// it (empty once right).
// Where `left_out` says that a pixel lies in the cells of a text shown as its characters, those
// cells are not decoded (and count as dark grey).
std::string wait_for_picture(
    const TmuxPane& pane, int width,
    const std::function<std::string(const std::vector<std::uint32_t>&)>& fits,
    const std::function<bool(int x, int y)>& left_out = {}) {
    std::string difference;
    std::string capture;
    const bool shown = pane.wait_for_capture(
        [&](const std::string& text) {
            std::string problem;
            PaneCells cells = decode_capture(text, width);
            for (int row = 0; left_out && row < cells.height(); ++row) {
                for (int column = 0; column < cells.width; ++column) {
                    if (left_out(column, 2 * row)) {
                        cells
                            .rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                            Cell{U' ', {}, CellColour::rgb(0x555555)};
                    }
                }
            }
            const auto pixels = half_block_pixels(cells, problem);
            difference = pixels ? fits(*pixels) : problem;
            return difference.empty() || garvok_ended(text);
        },
        kPatience, capture);
    if (shown && difference.empty()) {
        return {};
    }
    return garvok_ended(capture) ? "garvok ended:\n" + capture : difference;
}

// A text the game prints on the match's screen, at its 1-based row and column.
struct ScreenText {
    int row;
    int column;
    std::string text;
};

// What a match's screen always shows: the score headings and the help.
const std::vector<ScreenText> kMatchLabels = {
    {3, 4, "Garvok:"}, {3, 29, "Driver:"},    {19, 25, "Press Space"}, {20, 25, "Bar to switch"},
    {21, 25, "lanes"}, {23, 25, "Press ESC"}, {24, 25, "to exit"},
};

// Whether a pixel of the match's picture at 80 x 25 lies in the cells of the headings, the
// help or the scores, which show as their characters there.
bool in_match_text_at_80(int x, int y) {
    const int row = y / 2 + 1;
    const int column = x / 2 + 1;
    const auto in = [&](const ScreenText& text) {
        return row == text.row && column >= text.column &&
               column < text.column + static_cast<int>(text.text.size());
    };
    return std::any_of(kMatchLabels.begin(), kMatchLabels.end(), in) || in({5, 6, "   "}) ||
           in({5, 31, "   "});
}

// The rows of the normal screen, trailing blanks cut.
std::vector<std::string> screen_lines(const std::string& capture, int width) {
    const PaneCells cells = decode_capture(capture, width);
    std::vector<std::string> lines;
    for (int row = 0; row < cells.height(); ++row) {
        std::string line = cells.text(row);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "|" + line + "\n";
    }
    return text;
}

// garvok, the process that the pane's shell runs.
pid_t garvok_pid(const TmuxPane& pane) {
    const pid_t shell = pane.state().pid;
    const auto give_up = Clock::now() + kPatience;
    while (Clock::now() < give_up) {
        const std::vector<pid_t> children = child_processes(shell);
        if (!children.empty()) {
            return children.front();
        }
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

// Checks that garvok has ended with `status` and given the terminal back as the shell had it:
// the normal screen with the cursor shown, the line before garvok still there, then `said`
// (what garvok printed on leaving), then the shell's status line, and nothing else; and that
// the pane's shell then ends with garvok's status.
void expect_terminal_given_back(const TmuxPane& pane, int status,
                                const std::vector<std::string>& said, int width) {
    std::string capture;
    const bool ended = pane.wait_for_capture(garvok_ended, kPatience, capture);
    ASSERT_TRUE(ended) << "garvok did not end; last capture:\n" << capture;
    const PaneState state = pane.state();
    EXPECT_FALSE(state.alternate_screen) << "garvok left the alternate screen on";
    EXPECT_TRUE(state.cursor_shown) << "garvok left the cursor hidden";
    // Each line as the terminal shows it, a long one wrapped over the rows it needs.
    std::vector<std::string> expected;
    std::vector<std::string> printed = {kBefore};
    printed.insert(printed.end(), said.begin(), said.end());
    printed.push_back(status_line(status));
    for (const std::string& line : printed) {
        const std::u32string characters = utf8_code_points(line);
        for (std::size_t at = 0; at == 0 || at < characters.size();
             at += static_cast<std::size_t>(width)) {
            std::string row;
            for (const char32_t c : characters.substr(at, static_cast<std::size_t>(width))) {
                row += utf8_of(c);
            }
            expected.push_back(row);
        }
    }
    std::vector<std::string> lines = screen_lines(capture, width);
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    EXPECT_EQ(lines, expected) << "the normal screen:\n" << joined(lines);
    const std::string raw = capture.substr(0, capture.find("garvok-status="));
    EXPECT_EQ(decode_capture(raw, width).any_colour_code, false)
        << "colours left on for the shell:\n"
        << capture;

    pane.send_keys({"Enter"});
    PaneState after;
    ASSERT_TRUE(pane.wait_for_state([](const PaneState& s) { return s.ended(); }, kPatience, after))
        << "the shell has not ended: dead " << after.dead << ", status " << after.dead_status
        << ", signal " << after.dead_signal << ", its process in state "
        << process_state(after.pid).value_or('-') << "\n"
        << pane.capture();
    EXPECT_EQ(after.dead_status, status);
}

// How the cells of a reduced picture take the 40 x 25 text cells of the graphics screen: at
// 80 x 25 two cells across and one down for each, at 160 x 50 four across and two down.
struct TextCells {
    int across;
    int down;
};

// The characters of the first row of the pane's cells that `length` text cells from
// (row, column), 1-based, take.
std::string read_cells(const PaneCells& cells, TextCells each, int row, int column,
                       std::size_t length) {
    std::string text;
    const int line = each.down * (row - 1);
    const int first = each.across * (column - 1);
    for (int at = first; at < first + each.across * static_cast<int>(length); ++at) {
        if (line < cells.height() && at < cells.width) {
            text += utf8_of(cells.at(line, at).character);
        }
    }
    return text;
}

// The same without the blanks at either end.
std::string read_words(const PaneCells& cells, TextCells each, int row, int column,
                       std::size_t length) {
    std::string text = read_cells(cells, each, row, column, length);
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// What the first row of the cells that a printed text's text cells take should read: each run
// of it (runs_of) as its string in the middle of its text cells' cells, blanks around.
std::string cells_of_text(TextCells each, std::string_view text) {
    std::string cells(static_cast<std::size_t>(each.across) * text.size(), ' ');
    for (const TextRun& run : runs_of(text)) {
        const std::size_t across = static_cast<std::size_t>(each.across);
        const std::size_t start = across * run.first + (across * run.count - run.count) / 2;
        cells.replace(start, run.count, text.substr(run.first, run.count));
    }
    return cells;
}

// What is wrong with the text as the pane shows it (empty if nothing): it reads as its words,
// each run of it in the middle of the cells its text cells take, white on the playfield's dark
// grey, the other cells blanks in dark grey.
std::string text_problem(const PaneCells& cells, TextCells each, const ScreenText& shown) {
    std::string words = shown.text;
    words.erase(words.find_last_not_of(' ') + 1);
    words.erase(0, words.find_first_not_of(' '));
    const std::string read = read_cells(cells, each, shown.row, shown.column, shown.text.size());
    const std::string expected = cells_of_text(each, shown.text);
    if (read.find(words) == std::string::npos || read != expected) {
        return "\"" + read + "\" instead of \"" + expected + "\" at row " +
               std::to_string(shown.row) + ", column " + std::to_string(shown.column);
    }
    for (int down = 0; down < each.down; ++down) {
        for (int across = 0; across < each.across * static_cast<int>(shown.text.size()); ++across) {
            const Cell& cell = cells.at(each.down * (shown.row - 1) + down,
                                        each.across * (shown.column - 1) + across);
            if ((down > 0 && cell.character != U' ') ||
                cell.background != CellColour::rgb(0x555555) ||
                (cell.character != U' ' && cell.foreground != CellColour::rgb(0xFFFFFF))) {
                return "\"" + shown.text + "\": its cell " + std::to_string(across) + " of row " +
                       std::to_string(down) + " is '" + utf8_of(cell.character) + "' " +
                       describe(cell.foreground) + " on " + describe(cell.background);
            }
        }
    }
    return {};
}

std::string texts_problem(const PaneCells& cells, TextCells each,
                          const std::vector<ScreenText>& texts) {
    for (const ScreenText& text : texts) {
        if (std::string problem = text_problem(cells, each, text); !problem.empty()) {
            return problem;
        }
    }
    return {};
}

// The verdict's texts as the pane shows them once its result is up: the scores, the result that
// they make and a parting line of that result's; empty if the result is not up yet.
std::vector<ScreenText> verdict_texts(const PaneCells& cells, TextCells each) {
    // A score is printed with a blank before and after it: " 8 ", " 12 ".
    const std::string garvok = read_words(cells, each, 5, 6, 4);
    const std::string driver = read_words(cells, each, 5, 31, 4);
    const std::string result = read_words(cells, each, 11, 15, 12);
    const auto score = [](const std::string& text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos
                   ? std::stoi(text)
                   : -1;
    };
    const int garvok_score = score(garvok);
    const int driver_score = score(driver);
    if (garvok_score < 0 || driver_score < 0) {
        return {};
    }
    const std::string expected = garvok_score > driver_score   ? "Garvok Wins!"
                                 : garvok_score < driver_score ? "Driver Wins!"
                                                               : "Drawn  Game!";
    if (result != expected) {
        return {};
    }
    // The driver's win says one of the first three parting lines, the others one of the rest.
    const std::vector<std::string> parting_lines =
        expected == "Driver Wins!"
            ? std::vector<std::string>{"Go out!", "I hate you!", "I'll defeat you!"}
            : std::vector<std::string>{"See you soon!", "See you later!", "Bye!", "Goodbye!"};
    std::vector<ScreenText> texts = {{5, 6, " " + garvok + " "},
                                     {5, 31, " " + driver + " "},
                                     {11, 15, expected},
                                     {15, 15, "a parting line"}};
    for (const std::string& line : parting_lines) {
        if (read_words(cells, each, 15, 15, line.size()) == line) {
            texts.back().text = line;
        }
    }
    texts.insert(texts.end(), kMatchLabels.begin(), kMatchLabels.end());
    return texts;
}

// Waits until the pane of `columns` cells shows the verdict's texts as characters; what is
// wrong if it never does.
std::string wait_for_verdict_texts(const TmuxPane& pane, int columns, TextCells each,
                                   std::vector<ScreenText>& texts) {
    std::string problem;
    std::string capture;
    const bool shown = pane.wait_for_capture(
        [&](const std::string& text) {
            const PaneCells cells = decode_capture(text, columns);
            texts = verdict_texts(cells, each);
            problem = texts.empty() ? "no verdict" : texts_problem(cells, each, texts);
            return problem.empty() || garvok_ended(text);
        },
        kPatience, capture);
    return shown && problem.empty() ? std::string() : problem + "\nlast capture:\n" + capture;
}

// Waits until the whole verdict is shown at 80 x 25: the scores, who won and the parting line.
std::string wait_for_verdict_at_80(const TmuxPane& pane) {
    std::vector<ScreenText> texts;
    return wait_for_verdict_texts(pane, 80, {2, 1}, texts);
}

// Presses `key` until garvok has ended. After the verdict only a key pressed once the program
// waits for it ends the program (one pressed while the panel is drawn is already pending), so
// the callers press once the whole verdict is shown; another press comes only when the program
// has not ended well after the one before (a key pressed after the end would be typed into the
// shell).
void press_until_ended(const TmuxPane& pane, const std::string& key) {
    const auto give_up = Clock::now() + kPatience;
    while (Clock::now() < give_up) {
        pane.send_keys({key});
        std::string capture;
        if (pane.wait_for_capture(garvok_ended, 3s, capture)) {
            return;
        }
    }
}

// The verdict's panel: its one-pixel bright white frame around pixels (69, 70) to (250, 129).
std::string verdict_frame(const std::vector<std::uint32_t>& pixels) {
    const auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)];
    };
    for (int x = 69; x <= 250; ++x) {
        if (at(x, 70) != 0xFFFFFF || at(x, 129) != 0xFFFFFF) {
            return "no frame at column " + std::to_string(x);
        }
    }
    for (int y = 70; y <= 129; ++y) {
        if (at(69, y) != 0xFFFFFF || at(250, y) != 0xFFFFFF) {
            return "no frame at row " + std::to_string(y);
        }
    }
    return {};
}

// Only the four colours of graphics palette 1 on dark grey.
std::string playfield_colours(const std::vector<std::uint32_t>& pixels) {
    static const std::set<std::uint32_t> kPalette = {0x555555, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
    const std::set<std::uint32_t> shown(pixels.begin(), pixels.end());
    for (const std::uint32_t rgb : shown) {
        if (kPalette.count(rgb) == 0) {
            return "a colour of palette 1 expected, " + hex(rgb) + " shown";
        }
    }
    return shown.size() >= 3 ? std::string() : "fewer than three colours shown";
}

// From the title at 320 x 100: the space bar shows the playfield, ESC the verdict, a key ends
// the program, and the terminal is given back as the shell had it.
void play_a_match_to_its_end(const TmuxPane& pane) {
    pane.send_keys({"Space"});
    EXPECT_EQ(wait_for_picture(pane, 320, playfield_colours), "") << "the playfield";
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_picture(pane, 320, verdict_frame), "") << "the verdict";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 320);
}

class TerminalPlay : public ::testing::Test {
protected:
    static const TextDump& title_dump() {
        static const TextDump dump = replay_dump("");
        return dump;
    }
    static const TextDump& warning_dump() {
        static const TextDump dump = replay_dump("monochrome\n");
        return dump;
    }
};

TEST_F(TerminalPlay, TitleInHalfBlocksIsTheReplayRunnersPicturePixelForPixel) {
    const std::vector<std::uint32_t> title = replay_title_picture();
    ASSERT_EQ(title.size(), 320u * 200u);
    TmuxPane pane(320, 100, garvok_from_shell({}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    const std::string title_shown = wait_for_picture(
        pane, 320, [&](const auto& pixels) { return pixel_difference(pixels, title); });
    ASSERT_EQ(title_shown, "") << "the title at 320 x 100 cells";
    const PaneState state = pane.state();
    EXPECT_TRUE(state.alternate_screen);
    EXPECT_FALSE(state.cursor_shown);

    play_a_match_to_its_end(pane);
}

struct ColourTerminal {
    std::string name;
    std::vector<std::string> environment;
    Colours colours;
};

TEST_F(TerminalPlay, TitleAtEightyByTwentyFiveIsTheReplayRunnersTextDump) {
    const std::vector<ColourTerminal> terminals = {
        {"24-bit colour", {}, Colours::Rgb},
        // NO_COLOR set everywhere by a player does not make the machine monochrome.
        {"24-bit colour with NO_COLOR", {"NO_COLOR=1"}, Colours::Rgb},
        {"256 colours", {"COLORTERM"}, Colours::Palette256},
        {"8 colours in terminfo", {"TERM=xterm", "COLORTERM"}, Colours::Sixteen},
    };
    for (const ColourTerminal& terminal : terminals) {
        SCOPED_TRACE(terminal.name);
        TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal(terminal.environment));
        ASSERT_EQ(pane.failure(), "");
        EXPECT_EQ(wait_for_text(pane, title_dump(), terminal.colours), "");
    }
}

struct MonochromeCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

TEST_F(TerminalPlay, MonochromeTerminalShowsTheWarningWithoutColourAndSpaceEnds) {
    const std::vector<MonochromeCase> cases = {
        {"TERM=vt100", {}, colour_terminal({"TERM=vt100", "COLORTERM"})},
        {"--monochrome on a colour terminal", {"--monochrome"}, colour_terminal()},
    };
    for (const MonochromeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxPane pane(80, 25, garvok_from_shell(c.arguments), c.environment);
        ASSERT_EQ(pane.failure(), "");
        EXPECT_EQ(wait_for_text(pane, warning_dump(), Colours::None), "");
        pane.send_keys({"Space"});
        expect_terminal_given_back(pane, 0, {}, 80);
    }
}

// What is wrong with the pane's screen as the request for a larger terminal (empty if
// nothing): "ESC quits." first, then, in short centred lines, what size the game needs and what
// size the pane is, the whole block centred.
std::string request_problem(const std::string& capture, int columns, int rows) {
    const std::string wanted = "Make the terminal at least 80 x 25 to play. This one is " +
                               std::to_string(columns) + " x " + std::to_string(rows) + ".";
    const std::vector<std::string> lines = screen_lines(capture, columns);
    std::vector<int> written;
    for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
        if (!lines[static_cast<std::size_t>(row)].empty()) {
            written.push_back(row);
        }
    }
    if (static_cast<int>(lines.size()) != rows || written.empty()) {
        return "no request:\n" + joined(lines);
    }
    std::string rest;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(written[i])];
        const auto left = static_cast<int>(line.find_first_not_of(' '));
        const int right = columns - static_cast<int>(line.size());
        if (std::abs(left - right) > 1) {
            return "a line not centred:\n" + joined(lines);
        }
        const std::string text = line.substr(static_cast<std::size_t>(left));
        if (i == 0 && text != "ESC quits.") {
            return "not the way out first:\n" + joined(lines);
        }
        if (i > 0) {
            rest += (rest.empty() ? "" : " ") + text;
        }
    }
    const int above = written.front();
    const int below = rows - 1 - written.back();
    if (rest != wanted || std::abs(above - below) > 1) {
        return "not the request, centred:\n" + joined(lines);
    }
    return {};
}

// Waits until the pane shows only the request for a larger terminal; what is wrong if never.
std::string wait_for_request(const TmuxPane& pane, int columns, int rows) {
    std::string problem;
    std::string capture;
    const bool shown = pane.wait_for_capture(
        [&](const std::string& text) {
            problem = request_problem(text, columns, rows);
            return problem.empty();
        },
        kPatience, capture);
    return shown ? std::string() : problem + "\nlast capture:\n" + capture;
}

struct PaneSize {
    int columns;
    int rows;
};

TEST_F(TerminalPlay, TooSmallATerminalAsksForALargerOneUntilResized) {
    // The common 80 x 24 is one row short; in a narrow pane the request is wrapped, the way out
    // first.
    for (const PaneSize size :
         std::vector<PaneSize>{{60, 20}, {80, 24}, {79, 25}, {40, 10}, {20, 5}}) {
        SCOPED_TRACE(std::to_string(size.columns) + " x " + std::to_string(size.rows));
        TmuxPane pane(size.columns, size.rows, garvok_from_shell({}), colour_terminal());
        ASSERT_EQ(pane.failure(), "");
        EXPECT_EQ(wait_for_request(pane, size.columns, size.rows), "");
        pane.resize(80, 25);
        EXPECT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "")
            << "after the resize to 80 x 25";
    }
}

// The keys of a recorded script, by the names it gives them, in order.
std::vector<std::string> recorded_keys(const std::string& recorded) {
    std::istringstream in(recorded);
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);) {
        const std::size_t key = line.find(" key ");
        if (line.rfind("at ", 0) == 0 && key != std::string::npos) {
            keys.push_back(line.substr(key + 5));
        }
    }
    return keys;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return "[" + text + "]";
}

// Keys other than ESC and Ctrl+C typed while only the request shows: `q`, the space bar (which
// would start the match), Alt with a letter, an arrow, an ESC [ begun.
void type_keys_that_are_dropped(const TmuxPane& pane) {
    for (const std::string key : {"q", "Space", "M-a", "Up", "M-["}) {
        pane.send_keys({key});
    }
}

TEST_F(TerminalPlay, KeysTypedWhileTooSmallAreDropped) {
    // None of them is taken once the terminal is large again: the space bar pressed then is the
    // first key the match's recording has, and its only space bar.
    const TestScratch dir("terminal-dropped");
    const std::string script = (dir / "session.script").string();
    const std::vector<std::uint32_t> title = replay_title_picture();
    TmuxPane pane(320, 100, garvok_from_shell({"--record", script}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    const auto is_title = [&](const auto& pixels) { return pixel_difference(pixels, title); };
    ASSERT_EQ(wait_for_picture(pane, 320, is_title), "");
    pane.resize(80, 24);
    ASSERT_EQ(wait_for_request(pane, 80, 24), "");
    type_keys_that_are_dropped(pane);
    pane.resize(320, 100);
    ASSERT_EQ(wait_for_picture(pane, 320, is_title), "") << "after the resize back";
    play_a_match_to_its_end(pane);
    const std::vector<std::string> keys = recorded_keys(read_file(script));
    ASSERT_GE(keys.size(), 3u) << listed(keys);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 2),
              (std::vector<std::string>{"space", "esc"}))
        << listed(keys);
}

TEST_F(TerminalPlay, TooSmallATerminalIsLeftByEscOrCtrlCAndNoOtherKey) {
    // In the common 80 x 24 the request says how to leave, and ESC or Ctrl+C leave at once with
    // status 0 and the terminal given back; the keys before them are dropped. The game's time
    // stood still all along: the recording ends where it began, with no key.
    const TestScratch dir("terminal-leave");
    for (const std::string leaving_key : {"Escape", "C-c"}) {
        SCOPED_TRACE(leaving_key);
        const std::string script = (dir / (leaving_key + ".script")).string();
        TmuxPane pane(80, 24, garvok_from_shell({"--record", script}), colour_terminal());
        ASSERT_EQ(pane.failure(), "");
        ASSERT_EQ(wait_for_request(pane, 80, 24), "");
        type_keys_that_are_dropped(pane);
        // The other keys have been read once the game shows at 80 x 25 (what was typed goes
        // before a resize may free the game): they did not end it.
        pane.resize(80, 25);
        ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "") << "after q and the rest";
        pane.resize(80, 24);
        ASSERT_EQ(wait_for_request(pane, 80, 24), "");
        pane.send_keys({leaving_key});
        expect_terminal_given_back(pane, 0, {}, 80);
        const std::string recorded = read_file(script);
        EXPECT_EQ(recorded_keys(recorded), std::vector<std::string>{}) << recorded;
        EXPECT_NE(recorded.find("\nstop "), std::string::npos) << recorded;
    }
}

// The picture inside a larger pane's pixels at (left, top), every pixel around it `border`.
std::string centred_difference(const std::vector<std::uint32_t>& pixels, int width, int left,
                               int top, const std::vector<std::uint32_t>& picture,
                               std::uint32_t border) {
    const int height = static_cast<int>(pixels.size()) / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool inside = x >= left && x < left + 320 && y >= top && y < top + 200;
            const std::uint32_t expected = inside
                                               ? picture[static_cast<std::size_t>(y - top) * 320 +
                                                         static_cast<std::size_t>(x - left)]
                                               : border;
            const std::uint32_t shown =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            if (shown != expected) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       hex(shown) + " instead of " + hex(expected);
            }
        }
    }
    return {};
}

TEST_F(TerminalPlay, LargerTerminalShowsTheExactPictureCentred) {
    const std::vector<std::uint32_t> title = replay_title_picture();
    ASSERT_EQ(title.size(), 320u * 200u);
    // 10 cells and 4 rows to spare: 5 columns either side, 2 rows (4 pixels) above and below,
    // in the border's colour (black on the title).
    TmuxPane pane(330, 104, garvok_from_shell({}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    EXPECT_EQ(wait_for_picture(pane, 330,
                               [&](const auto& pixels) {
                                   return centred_difference(pixels, 330, 5, 4, title, 0x000000);
                               }),
              "");
}

TEST_F(TerminalPlay, ResizedTerminalIsRedrawnWhole) {
    const std::vector<std::uint32_t> title = replay_title_picture();
    ASSERT_EQ(title.size(), 320u * 200u);
    TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    pane.resize(320, 100);
    EXPECT_EQ(wait_for_picture(pane, 320,
                               [&](const auto& pixels) { return pixel_difference(pixels, title); }),
              "")
        << "after the resize to 320 x 100";
    pane.resize(80, 25);
    EXPECT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "")
        << "after the resize back to 80 x 25";
}

struct WayOut {
    std::string name;
    int signal_number;  // 0: the Escape key on the title
    int status;         // as the shell has it
    std::vector<std::string> said;
};

TEST_F(TerminalPlay, EveryWayOutGivesTheTerminalBack) {
    // The game's own end and the signals asking it to end give status 0; a fault (here SIGABRT)
    // still ends the program by its signal, which the shell names, once the terminal is back.
    const std::vector<WayOut> ways = {
        {"Escape on the title", 0, 0, {}},
        {"SIGTERM", SIGTERM, 0, {}},
        {"SIGHUP", SIGHUP, 0, {}},
        {"SIGINT", SIGINT, 0, {}},
        {"SIGABRT", SIGABRT, 128 + SIGABRT, {"Aborted"}},
        // Sent from outside, a signal that dumps core gives the terminal back just the same.
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT, {"Quit"}},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal());
        ASSERT_EQ(pane.failure(), "");
        ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
        if (way.signal_number == 0) {
            pane.send_keys({"Escape"});
        } else {
            const pid_t garvok = garvok_pid(pane);
            ASSERT_GT(garvok, 0);
            kill(garvok, way.signal_number);
        }
        expect_terminal_given_back(pane, way.status, way.said, 80);
    }
}

TEST_F(TerminalPlay, ASignalIgnoredAtTheStartStaysIgnored) {
    // Started with SIGQUIT ignored (as a background job is), garvok leaves it so: the signal
    // neither ends the game nor gives the terminal back under it.
    std::vector<std::string> command = garvok_from_shell({});
    command[2] = "trap '' QUIT; " + command[2];
    TmuxPane pane(80, 25, command, colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    const pid_t garvok = garvok_pid(pane);
    ASSERT_GT(garvok, 0);
    kill(garvok, SIGQUIT);
    pane.send_keys({"Space"});
    EXPECT_EQ(wait_for_picture(pane, 80, playfield_colours, in_match_text_at_80), "")
        << "the match, reduced";
    EXPECT_TRUE(pane.state().alternate_screen);
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_verdict_at_80(pane), "") << "the verdict";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 80);
}

TEST_F(TerminalPlay, ALogWhoseReaderLeavesIsSaidOnceAndTheGamePlaysOn) {
    // The log goes to a pipe whose reader takes one byte and leaves: the next write fails. That
    // is a file that cannot be written (said once, status 2), not a SIGPIPE that ends the
    // program with the terminal still raw.
    std::vector<std::string> command = garvok_from_shell({"--mute", "--log", "/dev/fd/3"});
    command[0] = "bash";
    command[2] = "exec 3> >(head -c 1 >/dev/null); " + command[2];
    TmuxPane pane(80, 25, command, colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    pane.send_keys({"Space"});
    EXPECT_EQ(wait_for_picture(pane, 80, playfield_colours, in_match_text_at_80), "")
        << "the match, reduced";
    for (const char* key : {"a", "b", "c"}) {
        std::this_thread::sleep_for(300ms);
        pane.send_keys({key});
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(pane.state().alternate_screen) << "the game still plays";
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_verdict_at_80(pane), "") << "the verdict";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 2, {"garvok: cannot write '/dev/fd/3': Broken pipe"}, 80);
}

TEST_F(TerminalPlay, StoppedFromOutsideGivesTheTerminalBackAndTakesItAgainOnContinue) {
    // An interactive shell with job control, as a player has it: garvok is its foreground job,
    // stopped by SIGTSTP from outside and continued by the shell's fg (SIGCONT).
    TmuxPane pane(80, 25, {"sh", "-i"}, colour_terminal({"ENV", "PS1=$ "}));
    ASSERT_EQ(pane.failure(), "");
    // garvok alone on the command line: the shell would go on with the rest of a list as soon
    // as garvok stops.
    pane.send_literal("'" + std::string(GARVOK_EXECUTABLE) + "' --terminal");
    pane.send_keys({"Enter"});
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    const pid_t garvok = garvok_pid(pane);
    ASSERT_GT(garvok, 0);

    kill(garvok, SIGTSTP);
    const auto stopped = Clock::now() + kPatience;
    while (process_state(garvok) != 'T' && Clock::now() < stopped) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(process_state(garvok), 'T') << "garvok did not stop";
    PaneState state;
    ASSERT_TRUE(pane.wait_for_state([](const PaneState& s) { return !s.alternate_screen; },
                                    kPatience, state));
    EXPECT_TRUE(state.cursor_shown) << "stopped with the cursor hidden";
    // The shell's own screen, with the command line typed and the shell's word on the stop.
    std::string capture;
    EXPECT_TRUE(pane.wait_for_capture(
        [](const std::string& text) {
            return text.rfind("$ '", 0) == 0 && text.find("' --terminal\n") != std::string::npos &&
                   text.find("Stopped") != std::string::npos;
        },
        kPatience, capture))
        << "the shell's screen is not back:\n"
        << capture;

    pane.send_literal("fg");
    pane.send_keys({"Enter"});
    EXPECT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "") << "the title after fg";
    state = pane.state();
    EXPECT_TRUE(state.alternate_screen);
    EXPECT_FALSE(state.cursor_shown);

    pane.send_keys({"Escape"});
    const auto ended = Clock::now() + kPatience;
    while (process_running(garvok) && Clock::now() < ended) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(process_running(garvok)) << "Escape on the title did not end garvok";
    pane.send_literal("echo garvok-status=$?");
    pane.send_keys({"Enter"});
    EXPECT_TRUE(pane.wait_for_capture(
        [](const std::string& text) {
            return text.find("\ngarvok-status=0\n") != std::string::npos;
        },
        kPatience, capture))
        << capture;
    state = pane.state();
    EXPECT_FALSE(state.alternate_screen);
    EXPECT_TRUE(state.cursor_shown);
}

struct RefusedTerminal {
    std::string term;
    std::string line;
};

TEST_F(TerminalPlay, TerminalThatCannotPlaceTheCursorIsRefusedWithOneLine) {
    const std::vector<RefusedTerminal> cases = {
        {"dumb", "garvok: the terminal TERM=dumb cannot place the cursor"},
        {"garvok-no-such-terminal",
         "garvok: the terminal TERM=garvok-no-such-terminal is unknown to terminfo"},
    };
    for (const RefusedTerminal& c : cases) {
        SCOPED_TRACE(c.term);
        TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal({"TERM=" + c.term}));
        ASSERT_EQ(pane.failure(), "");
        expect_terminal_given_back(pane, 1, {c.line}, 80);
    }
}

TEST_F(TerminalPlay, TerminalNotInUtf8IsRefusedWithOneLineAndLeftAsItWas) {
    // Its blocks and the keys' characters would be other characters there: one line says what
    // to set, and the terminal is never taken.
    struct Case {
        std::string name;
        std::vector<std::string> environment;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"LANG=C",
         {"LANG=C"},
         "garvok: the terminal is not in UTF-8 (LANG=C); set a UTF-8 locale such as C.UTF-8"},
        {"no locale set",
         {"LANG"},
         "garvok: the terminal is not in UTF-8 (LANG is not set); set a UTF-8 locale such as "
         "C.UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxPane pane(100, 25, garvok_from_shell({}), colour_terminal(c.environment));
        ASSERT_EQ(pane.failure(), "");
        expect_terminal_given_back(pane, 1, {c.line}, 100);
    }
}

// Whether the file holds samples (32-bit floats) of which some are not silent.
bool holds_sound(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    float sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
        if (std::abs(sample) > 0.01f) {
            return true;
        }
    }
    return false;
}

TEST_F(TerminalPlay, SoundPlaysHereButNotInARemoteSession) {
    const TestScratch dir("terminal-sound");
    struct SoundCase {
        std::string name;
        std::vector<std::string> environment;
        bool sounds;
        std::vector<std::string> said;
    };
    const std::string samples = (dir / "samples.raw").string();
    const std::vector<SoundCase> cases = {
        // SDL's disk driver says that it is in use, when it opens, before the picture is up.
        {"local",
         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + samples},
         true,
         {"CRITICAL: You are using the SDL disk i/o audio driver!",
          "CRITICAL:  Writing to file [" + samples + "]."}},
        {"over ssh",
         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + samples,
          "SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"},
         false,
         {"garvok: no sound: a remote session, so the speaker here stays quiet"}},
    };
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(samples);
        TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal(c.environment));
        ASSERT_EQ(pane.failure(), "");
        ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
        pane.send_keys({"Space"});
        if (c.sounds) {
            const auto give_up = Clock::now() + kPatience;
            while (!holds_sound(samples) && Clock::now() < give_up) {
                std::this_thread::sleep_for(50ms);
            }
            EXPECT_TRUE(holds_sound(samples)) << "no sound in " << samples;
        } else {
            // The match runs at its pace without a device: its picture comes up.
            std::string capture;
            EXPECT_TRUE(pane.wait_for_capture(
                [](const std::string& text) {
                    return text.find("Press space bar") == std::string::npos;
                },
                kPatience, capture));
        }
        pane.send_keys({"Escape"});
        EXPECT_EQ(wait_for_verdict_at_80(pane), "") << "the verdict";
        press_until_ended(pane, "x");
        expect_terminal_given_back(pane, 0, c.said, 80);
        if (!c.sounds) {
            EXPECT_FALSE(std::filesystem::exists(samples)) << "a device was opened";
        }
    }
}

// The squared distance in RGB between two colours.
int rgb_distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (const int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The colour a block of PC colours' pixels is reduced to: of those in it, the farthest from the
// background, then the commonest, then the PC's lowest number.
std::uint32_t standing_out(const std::vector<std::uint32_t>& block, std::uint32_t background) {
    std::uint32_t best = 0;
    int best_count = 0;
    int best_distance = -1;
    for (const std::uint32_t rgb : kPcRgb) {
        const auto count = static_cast<int>(std::count(block.begin(), block.end(), rgb));
        const int distance = rgb_distance(rgb, background);
        if (count > 0 &&
            (distance > best_distance || (distance == best_distance && count > best_count))) {
            best = rgb;
            best_count = count;
            best_distance = distance;
        }
    }
    return best;
}

// Whether a picture of 80 x 50 pixels is the 320 x 200 one on `background` reduced by blocks of
// 4 x 4, each shown in the colour that stands out most from the background in it; what differs
// if it is not.
std::string reduced_difference(const std::vector<std::uint32_t>& reduced,
                               const std::vector<std::uint32_t>& full, std::uint32_t background,
                               const std::function<bool(int x, int y)>& left_out = {}) {
    if (reduced.size() != 80u * 50u || full.size() != 320u * 200u) {
        return "pictures of " + std::to_string(reduced.size()) + " and " +
               std::to_string(full.size()) + " pixels";
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            std::vector<std::uint32_t> block;
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    block.push_back(
                        full[static_cast<std::size_t>((y * 4 + dy) * 320 + x * 4 + dx)]);
                }
            }
            const std::uint32_t shown = reduced[static_cast<std::size_t>(y * 80 + x)];
            const std::uint32_t expected = standing_out(block, background);
            if (left_out && left_out(x, y)) {
                continue;
            }
            if (shown != expected && count++ == 0) {
                first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        hex(shown) + " instead of " + hex(expected);
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, first " + first;
}

// The recorded script with a line that writes the screen as a PNG at `time` (milliseconds, as
// the script writes them) put before the first key at or after it.
std::string with_screen_at(const std::string& recorded, double time, const std::string& file) {
    std::istringstream in(recorded);
    std::string script;
    bool placed = false;
    char moment[32];
    std::snprintf(moment, sizeof moment, "%.3f", time);
    for (std::string line; std::getline(in, line);) {
        if (!placed && line.rfind("at ", 0) == 0 && std::stod(line.substr(3)) >= time) {
            script += "at " + std::string(moment) + " screen " + file + "\n";
            placed = true;
        }
        script += line + "\n";
    }
    return script;
}

// The time of the last key in a recorded script.
double last_key_time(const std::string& recorded) {
    std::istringstream in(recorded);
    double time = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("at ", 0) == 0 && line.find(" key ") != std::string::npos) {
            time = std::stod(line.substr(3));
        }
    }
    return time;
}

int run_command(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST_F(TerminalPlay, RecordedSessionReplaysToTheSameLogAndTheSameVerdict) {
    const TestScratch dir("terminal-recording");
    const std::string script = (dir / "session.script").string();
    const std::string log = (dir / "session.log").string();
    const std::vector<std::uint32_t> title = replay_title_picture();
    TmuxPane pane(320, 100, garvok_from_shell({"--record", script, "--log", log}),
                  colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_picture(pane, 320,
                               [&](const auto& pixels) { return pixel_difference(pixels, title); }),
              "");
    pane.send_keys({"Space"});
    // Lane changes by keys of several kinds: letters, an arrow, a function key, a digit, the
    // space bar, some of them together in one write; and Ctrl+C, a keystroke like any other in
    // raw mode (were it SIGINT, the program would end here and the replay would not).
    for (const std::vector<std::string>& keys : std::vector<std::vector<std::string>>{
             {"a"}, {"Left"}, {"F1", "3"}, {"C-c"}, {"Space"}, {"b"}}) {
        std::this_thread::sleep_for(400ms);
        pane.send_keys(keys);
    }
    std::this_thread::sleep_for(300ms);
    pane.send_keys({"Escape"});
    // The verdict stays on the screen until a key: the picture of the match's end.
    // A capture may catch an update half written, so the picture counts once two captures in a
    // row agree.
    std::vector<std::uint32_t> verdict;
    ASSERT_EQ(wait_for_picture(pane, 320,
                               [&](const auto& pixels) {
                                   const bool same = pixels == verdict;
                                   verdict = pixels;
                                   const std::string frame = verdict_frame(pixels);
                                   return !frame.empty() ? frame
                                          : same         ? std::string()
                                                         : "not yet the same twice";
                               }),
              "");
    // While the verdict waits: at 80 x 25 the picture is reduced, each block of 4 x 4 pixels in
    // the colour that stands out most from the dark grey background in it (the panel's thin
    // frame shows), but for the texts, which are their characters; too small, the request; and
    // back at 320 x 100 the picture is drawn whole again.
    pane.resize(80, 25);
    std::vector<ScreenText> texts;
    EXPECT_EQ(wait_for_verdict_texts(pane, 80, {2, 1}, texts), "") << "the verdict at 80 x 25";
    std::vector<bool> text_cells(80 * 25, false);
    for (const ScreenText& text : texts) {
        for (std::size_t i = 0; i < 2 * text.text.size(); ++i) {
            text_cells[static_cast<std::size_t>((text.row - 1) * 80 + 2 * (text.column - 1)) + i] =
                true;
        }
    }
    const auto in_text = [&](int x, int y) {
        return text_cells[static_cast<std::size_t>(y / 2 * 80 + x)];
    };
    EXPECT_EQ(wait_for_picture(
                  pane, 80,
                  [&](const auto& pixels) {
                      return reduced_difference(pixels, verdict, 0x555555, in_text);
                  },
                  in_text),
              "")
        << "the verdict at 80 x 25";
    pane.resize(60, 20);
    EXPECT_EQ(wait_for_request(pane, 60, 20), "");
    pane.resize(320, 100);
    EXPECT_EQ(wait_for_picture(
                  pane, 320, [&](const auto& pixels) { return pixel_difference(pixels, verdict); }),
              "")
        << "the verdict again at 320 x 100";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 320);

    const std::string recorded = read_file(script);
    const std::string live = read_file(log);
    // The terminal's escape sequences came through as the keys pressed.
    for (const std::string key : {"a", "left", "f1", "3", "code 3", "space", "b", "esc", "x"}) {
        EXPECT_NE(recorded.find(" key " + key + "\n"), std::string::npos)
            << key << " not recorded:\n"
            << recorded;
    }
    const auto out = dir / "replay.out";
    EXPECT_EQ(run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(script) + " > " +
                          shell_quoted(out.string())),
              0)
        << recorded;
    EXPECT_EQ(read_file(out), live) << "recording:\n" << recorded;
    // It ends with a stop at the exit's time, and watched it ends there too, with the same log.
    EXPECT_EQ(recorded.substr(recorded.rfind('\n', recorded.size() - 2) + 1, 5), "stop ")
        << recorded;
    const std::string watched_log = (dir / "watched.log").string();
    TmuxPane watching(320, 100, garvok_from_shell({"--watch", script, "--log", watched_log}),
                      colour_terminal());
    ASSERT_EQ(watching.failure(), "");
    expect_terminal_given_back(watching, 0, {}, 320);
    EXPECT_EQ(read_file(watched_log), live) << "recording:\n" << recorded;

    // The replay's screen just before the key that ended the verdict is what the pane showed.
    const std::string shot = (dir / "verdict.png").string();
    const std::string with_shot = (dir / "verdict.script").string();
    std::ofstream(with_shot) << with_screen_at(recorded, last_key_time(recorded) - 1, shot);
    EXPECT_EQ(
        run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(with_shot) + " > /dev/null"),
        0);
    EXPECT_EQ(pixel_difference(verdict, png_pixels(shot)), "") << "the verdict";
}

TEST_F(TerminalPlay, MatchTextsReadAsCharactersAtEightyByTwentyFiveAnd160By50) {
    // Where a letter of the reduced picture would be too small to read, the headings, the
    // scores, the help, the result and its parting line are their characters at their places.
    TmuxPane pane(80, 25, garvok_from_shell({}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    pane.send_keys({"Space"});
    std::string problem;
    std::string capture;
    EXPECT_TRUE(pane.wait_for_capture(
        [&](const std::string& text) {
            problem = texts_problem(decode_capture(text, 80), {2, 1}, kMatchLabels);
            return problem.empty();
        },
        kPatience, capture))
        << problem << "\nlast capture:\n"
        << capture;
    pane.send_keys({"Escape"});
    std::vector<ScreenText> texts;
    EXPECT_EQ(wait_for_verdict_texts(pane, 80, {2, 1}, texts), "") << "at 80 x 25";
    const std::vector<ScreenText> at_80 = texts;
    pane.resize(160, 50);
    EXPECT_EQ(wait_for_verdict_texts(pane, 160, {4, 2}, texts), "") << "at 160 x 50";
    ASSERT_EQ(texts.size(), at_80.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, at_80[i].text);
    }
    // Back to the size the shell's screen was made in.
    pane.resize(80, 25);
    EXPECT_EQ(wait_for_verdict_texts(pane, 80, {2, 1}, texts), "") << "at 80 x 25 again";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 80);
}

TEST_F(TerminalPlay, EveryKeyThatSendsSomethingIsAKeyThatReplays) {
    // Bytes as xterm, rxvt and the Linux console send them, each one lane change: xterm's Alt+x
    // (U+00F8, its eighth bit set), a character and a byte that the PC cannot type, rxvt's
    // Shift+Up, Ctrl+Up and Shift+F3, keypad 5 with Num Lock off in xterm's form and the
    // console's. The recording names each so that it replays to the same log (the PC has no
    // code of its own for Shift+Up or Ctrl+Up: they are Up).
    const TestScratch dir("terminal-every-key");
    const std::string script = (dir / "session.script").string();
    const std::string log = (dir / "session.log").string();
    TmuxPane pane(80, 25, garvok_from_shell({"--record", script, "--log", log}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_text(pane, title_dump(), Colours::Rgb), "");
    pane.send_keys({"Space"});
    ASSERT_EQ(wait_for_picture(pane, 80, playfield_colours, in_match_text_at_80), "")
        << "the playfield";
    const std::vector<std::vector<std::string>> keys = {
        {"-H", "c3", "b8"},                    // xterm's Alt+x
        {"-H", "e2", "82", "ac"},              // the euro sign
        {"-H", "ff"},                          // a byte that is no character
        {"-H", "1b", "5b", "61"},              // rxvt's Shift+Up, ESC [ a
        {"-H", "1b", "4f", "61"},              // rxvt's Ctrl+Up, ESC O a
        {"-H", "1b", "5b", "32", "35", "7e"},  // rxvt's Shift+F3, ESC [ 25 ~
        {"-H", "1b", "5b", "45"},              // keypad 5, ESC [ E
        {"-H", "1b", "5b", "47"},              // keypad 5, ESC [ G
    };
    for (const std::vector<std::string>& key : keys) {
        std::this_thread::sleep_for(300ms);
        pane.send_keys(key);
    }
    std::this_thread::sleep_for(300ms);
    pane.send_keys({"Escape"});
    EXPECT_EQ(wait_for_verdict_at_80(pane), "") << "the verdict";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 80);

    const std::string recorded = read_file(script);
    const std::vector<std::string> expected = {"space", "scan 45", "code 26", "code 26", "up",
                                               "up",    "scan 86", "scan 76", "scan 76", "esc"};
    const std::vector<std::string> taken = recorded_keys(recorded);
    ASSERT_GT(taken.size(), expected.size()) << listed(taken);
    EXPECT_EQ(std::vector<std::string>(
                  taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << listed(taken);
    const auto out = dir / "replay.out";
    EXPECT_EQ(run_command(shell_quoted(GARVOK_REPLAY) + " " + shell_quoted(script) + " > " +
                          shell_quoted(out.string())),
              0)
        << recorded;
    EXPECT_EQ(read_file(out), read_file(log)) << "recording:\n" << recorded;
    // Each key was a lane change: a click of 200 Hz in the log.
    std::istringstream lines(read_file(log));
    int clicks = 0;
    for (std::string line; std::getline(lines, line);) {
        clicks += line.find(" tone 200 ") != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(clicks, static_cast<int>(keys.size())) << read_file(log);
}

TEST_F(TerminalPlay, AltWithAKeyDuringAMatchIsThatKeyAndNotEsc) {
    // Alt with keys as tmux sends them (ESC and the key's bytes; raw bytes where tmux has no
    // name): each is one lane change, with the PC's Alt code where it has one, and only Alt+Esc,
    // which is Esc, ends the match. The recording shows the keys the game took.
    const TestScratch dir("terminal-alt");
    const std::string script = (dir / "session.script").string();
    const std::vector<std::uint32_t> title = replay_title_picture();
    TmuxPane pane(320, 100, garvok_from_shell({"--record", script}), colour_terminal());
    ASSERT_EQ(pane.failure(), "");
    ASSERT_EQ(wait_for_picture(pane, 320,
                               [&](const auto& pixels) { return pixel_difference(pixels, title); }),
              "");
    pane.send_keys({"Space"});
    ASSERT_EQ(wait_for_picture(pane, 320, playfield_colours), "") << "the playfield";
    const std::vector<std::vector<std::string>> alt_keys = {
        {"M-Enter"},
        {"M-Space"},
        {"M-Tab"},
        {"M-BSpace"},
        {"C-M-a"},
        {"M-["},
        {"M-O"},
        {"M-a"},
        {"M-1"},
        {"-H", "1b", "3b"},              // Alt+;
        {"-H", "1b", "2c"},              // Alt+,
        {"M-Up"},                        // as xterm sends it, ESC [ 1 ; 3 A
        {"-H", "1b", "1b", "5b", "41"},  // as rxvt sends it, ESC ESC [ A
        {"M-Escape"}};
    for (const std::vector<std::string>& keys : alt_keys) {
        std::this_thread::sleep_for(300ms);
        pane.send_keys(keys);
    }
    EXPECT_EQ(wait_for_picture(pane, 320, verdict_frame), "") << "the verdict";
    press_until_ended(pane, "x");
    expect_terminal_given_back(pane, 0, {}, 320);

    const std::vector<std::string> expected = {
        "space",   "enter",    "space", "tab", "backspace", "scan 30", "[",  "scan 24",
        "scan 30", "scan 120", ";",     ",",   "up",        "up",      "esc"};
    const std::vector<std::string> keys = recorded_keys(read_file(script));
    ASSERT_GT(keys.size(), expected.size()) << listed(keys);
    EXPECT_EQ(std::vector<std::string>(keys.begin(),
                                       keys.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected)
        << listed(keys);
    for (std::size_t at = expected.size(); at < keys.size(); ++at) {
        EXPECT_EQ(keys[at], "x") << "after the verdict, " << listed(keys);
    }
}

}  // namespace
}  // namespace garvok::test
