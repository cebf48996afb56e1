#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace garvok::test {

// A run of a text printed on a graphics screen that a small terminal shows as one string: from
// the text's character `first` (0-based), `count` of them.
struct TextRun {
    std::size_t first;
    std::size_t count;
};

// The runs of a printed text: from each character that is not a blank to the last before more
// than two blanks or the text's end (words apart by one blank, or two as in "Drawn  Game!",
// read as one).
inline std::vector<TextRun> runs_of(std::string_view text) {
    std::vector<TextRun> runs;
    std::size_t at = text.find_first_not_of(' ');
    while (at != std::string_view::npos) {
        std::size_t end = at;
        for (;;) {
            end = std::min(text.find(' ', end), text.size());
            const std::size_t next = text.find_first_not_of(' ', end);
            if (next == std::string_view::npos || next - end > 2) {
                break;
            }
            end = next;
        }
        runs.push_back({at, end - at});
        at = text.find_first_not_of(' ', end);
    }
    return runs;
}

}  // namespace garvok::test
