// A replayed ten-minute match: the title's space bar, a lane change every 1.337 s, ESC after
// ten minutes and, a few seconds later, the key that ends the verdict, in the replay runner's
// virtual time.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "platform/headless/headless_host.h"
#include "platform/headless/replay_runner.h"
#include "platform/headless/replay_script.h"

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
    constexpr int kEnd = 10 * 60 * 1000;
    std::string script = "clock 09:15:00.00\nat 100 key space\n";
    for (int ms = 2000; ms < kEnd; ms += 1337) {
        script += "at " + std::to_string(ms) + " key space\n";
    }
    script += "at " + std::to_string(kEnd) + " key esc\n";
    script += "at " + std::to_string(kEnd + 5000) + " key a\n";
    return script;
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
