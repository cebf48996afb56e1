// The title screen on the headless host: how much virtual time a replay covers per real second,
// and what the title's key loop costs while it waits.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/machine/screen/display.h"
#include "programs/garvok-replay/replay_runner.h"

namespace garvok {
namespace {

class NullLog final : public ReplayLog {
public:
    void line(Nanoseconds, std::string_view) override { ++lines; }
    std::size_t lines = 0;
};

// Ten minutes on the title: a key every three seconds that the title ignores, then ESC.
std::string ignored_keys_session() {
    std::string script;
    for (int second = 3; second < 600; second += 3) {
        script += "at " + std::to_string(second * 1000) + " key a\n";
    }
    return script + "at 600000 key esc\n";
}

void BM_ReplayedTitleSession(benchmark::State& state) {
    const ReplayScript script = parse_replay_script(ignored_keys_session());
    for (auto _ : state) {
        NullLog log;
        benchmark::DoNotOptimize(run_replay(script, log));
    }
    // Virtual seconds replayed per real second.
    state.counters["virtual_x_real"] = benchmark::Counter(
        600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayedTitleSession)->Unit(benchmark::kMicrosecond);

// An hour on the title with no key at all: the key loop must sleep, not poll.
void BM_TitleWaitingAnHour(benchmark::State& state) {
    const ReplayScript script = parse_replay_script("stop 3600000\n");
    for (auto _ : state) {
        NullLog log;
        benchmark::DoNotOptimize(run_replay(script, log));
    }
    // Each iteration is one virtual hour: its CPU time is the loop's cost per hour of waiting.
    state.counters["virtual_x_real"] = benchmark::Counter(
        3600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TitleWaitingAnHour)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace garvok
