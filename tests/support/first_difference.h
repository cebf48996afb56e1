#pragma once

// Comparing whole logs and screens: a failure names the first differing line and, within it,
// the first differing character (in a pixel dump: the pixel's column), and shows the line on
// both sides with the line before it, instead of printing both texts in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace garvok::test {

// The text's lines, without their line ends; a last line without an end counts too.
inline std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// Success when both have the same lines; otherwise the first line (counted from 1) where they
// part, as expected and as found.
inline ::testing::AssertionResult same_lines(const std::vector<std::string>& expected,
                                             const std::vector<std::string>& actual) {
    const auto [at_expected, at_actual] =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (at_expected == expected.end() && at_actual == actual.end()) {
        return ::testing::AssertionSuccess();
    }
    const auto index = static_cast<std::size_t>(at_expected - expected.begin());
    auto failure = ::testing::AssertionFailure();
    failure << "first difference at line " << index + 1;
    if (index < expected.size() && index < actual.size()) {
        const std::string& want = expected[index];
        const std::string& got = actual[index];
        const auto column = static_cast<std::size_t>(
            std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin());
        failure << ", column " << column << " (from 0)";
    }
    failure << " (" << expected.size() << " lines expected, " << actual.size() << " found)\n";
    if (index > 0) {
        failure << "  both:     " << expected[index - 1] << "\n";
    }
    failure << "  expected: " << (index < expected.size() ? expected[index] : "(end)") << "\n"
            << "  found:    " << (index < actual.size() ? actual[index] : "(end)");
    return failure;
}

inline ::testing::AssertionResult same_lines(std::string_view expected, std::string_view actual) {
    return same_lines(lines_of(expected), lines_of(actual));
}

// Success when two pixel planes of the 320 x 200 screen (one value a pixel, row by row) are the
// same; otherwise the first differing pixel, its two values, and how many pixels differ.
template <typename Expected, typename Actual>
::testing::AssertionResult same_pixels(const Expected& expected, const Actual& actual) {
    constexpr std::size_t kWidth = 320;
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure()
               << expected.size() << " pixels expected, " << actual.size() << " found";
    }
    std::size_t first = expected.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            first = std::min(first, i);
            ++differing;
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << first % kWidth << ", "
           << first / kWidth << "): expected " << int{expected[first]} << ", found "
           << int{actual[first]};
}

}  // namespace garvok::test
