#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/replay_runs.h"

namespace garvok::test {

// A fresh directory for one test's files, named after the test, removed with everything in it at
// the end of scope.
class TestScratch {
public:
    explicit TestScratch(const std::string& name)
        : path_(scratch_directory(name + "-" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name())) {}
    ~TestScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestScratch(const TestScratch&) = delete;
    TestScratch& operator=(const TestScratch&) = delete;
    std::filesystem::path operator/(const std::string& file) const { return path_ / file; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace garvok::test
