// The replay runner as a command: its event log, exit statuses, screens and faulty scripts.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <set>

#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

using test::run_replay_command;
using test::scratch_directory;

// About 1.7164 ms. Rests in the log are counted in these periods, so a rest of 75 lasts about
// 128.73 ms.
constexpr double kPeriodMs = 2048.0 / 1193182.0 * 1000.0;

// The whole log is compared, not searched, so one extra event between the start and the exit would
// fail the test. The key and the exit carry the same time because Esc ends the program without any
// delay on the script's clock.
TEST(ReplayCommand, EscOnTheTitleLogsStartKeyAndExit) {
    const auto dir = scratch_directory("esc");
    const auto run = run_replay_command("clock 10:00:00.00\nat 500 key esc\n", dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0.000 start\n500.000 key esc\n500.000 exit 0\n");
    EXPECT_EQ(run.err, "");
}

// Status 3 shows that the script's stop line ended the run while the match was still going; a
// program that ends by itself, as after Esc, gives 0.
TEST(ReplayCommand, SpaceOnTheTitleRestsASixteenthThenStartsTheMatch) {
    const auto dir = scratch_directory("space");
    const auto run = run_replay_command("at 500 key space\nstop 700\n", dir);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("500.000 key space\n500.000 rest 75\n"), std::string::npos) << run.out;
    // The match's first frame tone follows the rest without a gap.
    const auto first_frame_at = std::llround((500.0 + 75 * kPeriodMs) * 1e6);
    // The expected time is worked out in whole nanoseconds, 500 ms plus 75 periods or about 628.73
    // ms, and printed by log_time, so that the text can be matched exactly against the log.
    const std::string first_frame =
        std::string(log_time(first_frame_at).view()) + " tone 20000 33\n";
    EXPECT_NE(run.out.find(first_frame), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("700.000 stop\n"), std::string::npos) << run.out;
}

// With no key in the script the title would wait without end, so the stop line alone finishes the
// run.
TEST(ReplayCommand, StopEndsARunThatWaitsForever) {
    const auto dir = scratch_directory("stop");
    const auto run = run_replay_command("stop 2500\n", dir);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "0.000 start\n2500.000 stop\n");
}

// Each case is a line that must be refused together with the start of its complaint; what follows
// that start in the message is left open.
TEST(ReplayCommand, FaultyScriptLinesAreNamedAndEndWithStatusTwo) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"at 100 key nosuchkey", "unknown key name"},
        {"at 100 key", "not a script line"},
        {"at soon key esc", "bad time"},
        {"at 1.2.3 key esc", "bad time"},
        {"at 100 jump high", "unknown event"},
        {"clock 25:00:00.00", "bad time of day"},
        {"clock 10:00", "bad time of day"},
        {"stop -5", "bad time"},
        // Past the latest time a script may name, where the nanosecond clock would overflow.
        {"stop 1000000000000", "bad time"},
        {"at 99999999999999 key esc", "bad time"},
        {"frobnicate", "not a script line"},
        {"monochrome please", "not a script line"},
    };
    const auto dir = scratch_directory("faulty");
    for (const auto& [line, complaint] : cases) {
        // The faulty line comes fourth, after a comment, a blank line and a valid key, so the
        // expected number 4 also proves that comments and blank lines are counted.
        const auto run = run_replay_command("# a comment\n\nat 1 key a\n" + line + "\n", dir);
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "") << line;
        EXPECT_NE(run.err.find("script.txt:4: " + complaint), std::string::npos)
            << line << ": " << run.err;
    }
}

TEST(ReplayCommand, UnreadableScriptOrUnwritableScreenEndWithStatusTwo) {
    const auto dir = scratch_directory("unwritable");
    const std::string missing =
        std::string("'") + GARVOK_REPLAY + "' /nonexistent/script 2>/dev/null";
    const int raw = std::system(missing.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    // A directory exists but cannot be read as text, which is another way to fail than the missing
    // file above.
    const std::string directory =
        std::string("'") + GARVOK_REPLAY + "' '" + dir.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(directory.c_str())), 2);

    // This script is well formed and fails only once it is played; the message still names the
    // script line that asked for the screen.
    const auto run = run_replay_command("at 100 screen /nonexistent/dir/title.png\n", dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script.txt:1: cannot write /nonexistent/dir/title.png"),
              std::string::npos)
        << run.err;
}

// Gathers the distinct colours of a picture as 0xRRGGBB. If the file cannot be opened as a PNG the
// set is empty and width and height keep their old values.
std::set<std::uint32_t> png_colours(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::set<std::uint32_t> colours;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return colours;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from it: three bytes a
    // pixel, whatever format the file itself has.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    // The bytes 55, FF, 55 (hex) become 0x55FF55.
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
        colours.insert(std::uint32_t{pixels[i]} << 16 | std::uint32_t{pixels[i + 1]} << 8 |
                       pixels[i + 2]);
    }
    return colours;
}

TEST(ReplayCommand, ScreensAreWrittenAsPngsInThePcColours) {
    const auto dir = scratch_directory("screens");
    const auto title = (dir / "title.png").string();
    const auto warning = (dir / "warning.png").string();
    auto run = run_replay_command("at 100 screen " + title + "\nat 200 key esc\n", dir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("100.000 screen " + title + "\n"), std::string::npos);
    int width = 0;
    int height = 0;
    // White text, the light green box and the yellow prompts on black.
    EXPECT_EQ(png_colours(title, width, height),
              (std::set<std::uint32_t>{0x000000, 0xFFFFFF, 0x55FF55, 0xFFFF55}));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);

    run = run_replay_command("monochrome\nat 100 screen " + warning + "\nat 200 key esc\n", dir);
    EXPECT_EQ(png_colours(warning, width, height), (std::set<std::uint32_t>{0x000000, 0xAAAAAA}));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 200);
}

}  // namespace
}  // namespace garvok
