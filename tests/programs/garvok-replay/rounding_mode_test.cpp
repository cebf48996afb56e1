// Whole matches give the same log and the same screens whatever the process's floating-point
// rounding mode: the game's reals round to nearest with halves to even by their own rule, not by
// the mode a library may have left behind, and the time of day seeds the random generator with
// the machine's value.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <string>
#include <vector>

#include "tests/support/first_difference.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

using test::read_file;
using test::replay;
using test::scratch_directory;

// A match with dumps along the way: the title, the first frames, crashes, the verdict.
std::string match_with_dumps(const std::string& clock, const std::string& keys, int esc_ms,
                             const std::filesystem::path& dir) {
    std::string script = "clock " + clock + "\n" + keys;
    for (const int ms : {50, 3000, 9000, 17000, 26000, esc_ms - 1}) {
        script += "at " + std::to_string(ms) + " dump " +
                  (dir / (std::to_string(ms) + ".txt")).string() + "\n";
    }
    script += "at " + std::to_string(esc_ms) + " key esc\n";
    script +=
        "at " + std::to_string(esc_ms + 4000) + " dump " + (dir / "verdict.txt").string() + "\n";
    script += "at " + std::to_string(esc_ms + 5000) + " key a\n";
    return script;
}

std::string lane_changes(int from_ms, int to_ms, int every_ms) {
    std::string keys = "at 100 key space\n";
    for (int ms = from_ms; ms < to_ms; ms += every_ms) {
        keys += "at " + std::to_string(ms) + " key space\n";
    }
    return keys;
}

struct Outcome {
    int status = -1;
    std::vector<std::string> log;
    std::vector<std::string> screens;
};

// Short runs whose log alone shows a fault: each once played differently in some mode.
const std::vector<std::string> kShortRuns = {
    // 00:57:18.99 as a single real lies just below 3438.99; a sum rounded upward gives the next
    // real, whose seed sends the third Garvok into the car at 3000 ms.
    "clock 00:57:18.99\n"
    "at 39.611000 key space\n"
    "at 180.625990 key space\n"
    "at 2849.791527 key space\n"
    "stop 3500\n",
};

void play_short_runs(Outcome& outcome) {
    for (const std::string& script : kShortRuns) {
        const auto run = replay(script);
        const std::vector<std::string> written = run.log.written();
        outcome.log.push_back("status " + std::to_string(run.status));
        outcome.log.insert(outcome.log.end(), written.begin(), written.end());
    }
}

Outcome play_matches() {
    struct Match {
        std::string clock;
        std::string keys;
        int esc_ms;
    };
    const std::vector<Match> matches = {
        {"09:15:00.00", lane_changes(2000, 30000, 1337), 30000},
        {"13:37:42.17", lane_changes(1500, 28000, 911), 28000},
        {"23:59:59.99", lane_changes(2500, 27000, 2203), 27000},
    };
    Outcome outcome;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // The same files in every mode, since the log names them.
        const auto dir = scratch_directory("rounding-" + std::to_string(i));
        const auto& match = matches[i];
        const auto run = replay(match_with_dumps(match.clock, match.keys, match.esc_ms, dir));
        outcome.status = run.status;
        const std::vector<std::string> written = run.log.written();
        outcome.log.insert(outcome.log.end(), written.begin(), written.end());
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            outcome.screens.push_back(entry.path().filename().string() + "\n" +
                                      read_file(entry.path()));
        }
        std::sort(outcome.screens.end() - 7, outcome.screens.end());
        std::filesystem::remove_all(dir);
    }
    play_short_runs(outcome);
    return outcome;
}

TEST(RoundingMode, MatchesPlayTheSameInEveryMode) {
    const Outcome nearest = play_matches();
    ASSERT_EQ(nearest.status, 0);
    ASSERT_EQ(nearest.screens.size(), 21u);
    struct Mode {
        int mode;
        const char* name;
    };
    for (const Mode mode : {Mode{FE_UPWARD, "upward"}, Mode{FE_DOWNWARD, "downward"},
                            Mode{FE_TOWARDZERO, "toward-zero"}}) {
        ASSERT_EQ(std::fesetround(mode.mode), 0);
        const Outcome other = play_matches();
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(other.status, nearest.status) << mode.name;
        ASSERT_EQ(other.screens.size(), nearest.screens.size()) << mode.name;
        EXPECT_TRUE(test::same_lines(nearest.log, other.log)) << mode.name;
        for (std::size_t i = 0; i < nearest.screens.size(); ++i) {
            EXPECT_TRUE(test::same_lines(nearest.screens[i], other.screens[i]))
                << mode.name << ", screen " << i;
        }
    }
}

}  // namespace
}  // namespace garvok
