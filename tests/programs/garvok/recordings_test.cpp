// Recordings made by the real garvok of this version, replayed against the logs they gave when
// they were made: so that every later version replays them identically. Each NAME.script in
// tests/programs/garvok/recordings is a recording as garvok wrote it, NAME.log its golden log
// (GARVOK_UPDATE_GOLDEN=1 rewrites them). The recordings:
// - window-crashes-verdict: made in the window under Xvfb, its keys typed with xdotool: a letter,
//   an arrow, a capital (Shift and the letter), the space bar; two crashes, ESC in the second
//   one, the verdict, and the key that ends the program;
// - terminal-verdict-stop: made in a 320 x 100 tmux pane with --terminal: lane changes, a
//   crash, ESC, the verdict, and SIGTERM during it (the recording's stop line);
// - watched-driver-point: made in the window by watching (--watch with --record) a script of
//   lane changes that dodge eleven Garvoks: a driver point, then a crash, and the stop line;
// - page-crash-verdict: made by the browser page in headless Chromium, its keys sent as key
//   events over the DevTools protocol and the file saved with the page's Save button as the page
//   wrote it (the page's clock keeps a tenth of a millisecond): the space bar, a letter, an
//   arrow, a crash, another letter and the space bar, ESC, the verdict, and the key that ends the
//   program.
// The watch tests of the window, the terminal and the page watch them too, each host the
// others' recordings.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

std::filesystem::path recording_file(const std::string& name) {
    return std::filesystem::path(GARVOK_SOURCE_DIR) / "tests/programs/garvok/recordings" / name;
}

struct Recording {
    std::string name;
    int status;  // the replay's: 0 when the program ended, 3 at the stop line
};

void PrintTo(const Recording& recording, std::ostream* out) {
    *out << recording.name;
}

class RecordingReplay : public ::testing::TestWithParam<Recording> {};

TEST_P(RecordingReplay, GivesTheLogItGaveWhenItWasMade) {
    const Recording& recording = GetParam();
    const std::string script = test::read_file(recording_file(recording.name + ".script"));
    ASSERT_NE(script.find("# A session of garvok "), std::string::npos) << recording.name;
    const test::ReplayRun run = test::replay(script);
    EXPECT_EQ(run.status, recording.status);
    std::string log;
    for (const std::string& line : run.log.written()) {
        log += line + "\n";
    }
    EXPECT_TRUE(test::matches_golden(recording_file(recording.name + ".log"), log));
}

// GoogleTest names may not hold "-".
std::string test_name(const ::testing::TestParamInfo<Recording>& param) {
    std::string name = param.param.name;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(MadeByThisVersion, RecordingReplay,
                         ::testing::Values(Recording{"window-crashes-verdict", 0},
                                           Recording{"terminal-verdict-stop", 3},
                                           Recording{"watched-driver-point", 3},
                                           Recording{"page-crash-verdict", 0}),
                         test_name);

}  // namespace
}  // namespace garvok
