#pragma once

// Scripts of whole matches, shared by the long-match test and the match benchmark.

#include <string>

namespace garvok::test {

// The title's space bar, then a lane change every 1.337 s for `minutes` of play, ESC, and the
// key that ends the verdict: late enough to go down after the verdict is shown even when ESC
// came during a crash, since a key already pending would not end its wait.
inline std::string lane_changing_match(int minutes) {
    const int end = minutes * 60 * 1000;
    std::string script = "clock 09:15:00.00\nat 100 key space\n";
    for (int ms = 2000; ms < end; ms += 1337) {
        script += "at " + std::to_string(ms) + " key space\n";
    }
    script += "at " + std::to_string(end) + " key esc\n";
    script += "at " + std::to_string(end + 5000) + " key a\n";
    return script;
}

}  // namespace garvok::test
