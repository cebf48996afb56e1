// A replayed ten-minute match: the title's space bar, a lane change every 1.337 s, ESC after
// ten minutes and, a few seconds later, the key that ends the verdict, in the replay runner's
// virtual time.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "platform/hosts/headless/headless_host.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "tests/support/match_scripts.h"

namespace garvok {
namespace {

class CountingLog final : public ReplayLog {
public:
    void line(Nanoseconds /*at*/, std::string_view text) override {
        frames += text.starts_with("tone 20000 ") ? 1 : 0;
    }
    std::int64_t frames = 0;
};

std::string ten_minute_match() {
    return test::lane_changing_match(10);
}

void BM_TenMinuteMatch(benchmark::State& bench) {
    const ReplayScript script = parse_replay_script(ten_minute_match(), "ten minutes");
    std::int64_t frames = 0;
    for (auto _ : bench) {
        CountingLog log;
        if (run_replay(script, log) != 0) {
            bench.SkipWithError("the match did not end normally");
            return;
        }
        frames = log.frames;
    }
    bench.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_TenMinuteMatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace garvok
