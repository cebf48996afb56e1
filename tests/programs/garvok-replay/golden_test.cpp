// Whole replays against their golden files: each script in tests/programs/garvok-replay/golden gives the log
// and the screens kept beside it, byte for byte. GARVOK_UPDATE_GOLDEN=1 rewrites them.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

// The scripts, each NAME.script with its log NAME.log and the dumps it names.
const std::vector<std::string> kGoldenReplays = {
    "title",
    "monochrome-warning",
    "lane-changes",
    "quick-changes",
};

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReplayGivesItsLogAndScreens) {
    const std::string& name = GetParam();
    const std::string script = test::read_file(test::golden_file("programs/garvok-replay", name + ".script"));
    ASSERT_FALSE(script.empty()) << name;
    // The script names its dumps without a folder, so the log is the same wherever it runs.
    const auto dir = test::scratch_directory("golden-" + name);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const test::ReplayRun run = test::replay(script);
    std::filesystem::current_path(previous);

    EXPECT_EQ(run.status, 0) << name;
    std::string log;
    for (const std::string& line : run.log.written()) {
        log += line + "\n";
    }
    EXPECT_TRUE(test::matches_golden(test::golden_file("programs/garvok-replay", name + ".log"), log));
    std::set<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        dumps.insert(entry.path());
    }
    EXPECT_FALSE(dumps.empty()) << name;
    for (const auto& dump : dumps) {
        EXPECT_TRUE(test::matches_golden(test::golden_file("programs/garvok-replay", dump.filename().string()),
                                         test::read_file(dump)));
    }
    std::filesystem::remove_all(dir);
}

// GoogleTest names may not hold "-".
std::string test_name(const ::testing::TestParamInfo<std::string>& param) {
    std::string name = param.param;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Replays, Golden, ::testing::ValuesIn(kGoldenReplays), test_name);

}  // namespace
}  // namespace garvok
