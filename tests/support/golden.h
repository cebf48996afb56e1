#pragma once

// Golden files: whole logs and screens kept as files beside the tests that expect them. A test
// compares what it got with its golden file and, on a difference, names the first differing
// line and character. After an intended change, rewrite them all with
//     GARVOK_UPDATE_GOLDEN=1 ctest --test-dir build -R Golden
// and look at the differences (git diff) before committing them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/first_difference.h"

namespace garvok::test {

// The folder of golden files beside a test source folder, e.g.
// golden_file("programs/garvok-replay", "title.log").
inline std::filesystem::path golden_file(std::string_view tests_folder, std::string_view name) {
    return std::filesystem::path(GARVOK_SOURCE_DIR) / "tests" / tests_folder / "golden" / name;
}

inline bool updating_golden_files() {
    const char* update = std::getenv("GARVOK_UPDATE_GOLDEN");
    return update != nullptr && std::string_view(update) == "1";
}

// Whether `actual` equals the golden file; with GARVOK_UPDATE_GOLDEN=1 the file is rewritten
// with it instead.
inline ::testing::AssertionResult matches_golden(const std::filesystem::path& golden,
                                                 std::string_view actual) {
    if (updating_golden_files()) {
        std::ofstream(golden, std::ios::binary) << actual;
        return ::testing::AssertionSuccess() << "rewrote " << golden.string();
    }
    std::ifstream file(golden, std::ios::binary);
    if (!file) {
        return ::testing::AssertionFailure()
               << "no golden file " << golden.string() << " (GARVOK_UPDATE_GOLDEN=1 writes it)";
    }
    std::ostringstream expected;
    expected << file.rdbuf();
    const ::testing::AssertionResult same = same_lines(expected.str(), actual);
    if (!same) {
        return ::testing::AssertionFailure()
               << golden.filename().string() << ": " << same.message();
    }
    if (expected.str() != actual) {  // the same lines but different line ends
        return ::testing::AssertionFailure() << golden.filename().string() << ": line ends differ";
    }
    return same;
}

}  // namespace garvok::test
