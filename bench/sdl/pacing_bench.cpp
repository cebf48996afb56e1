// The game's pace in real time over the SDL host: a loop of one-tick tones through the console,
// as the traffic loop plays its frame tone, timed between the real moments play_tone returned.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/hosts/window/sdl_host.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

constexpr double kTimerPeriodMs = 2048.0 * 1000.0 / 1193182.0;  // 1.716 ms
constexpr double kPeriodMs = 33.0 * kTimerPeriodMs;             // 56.642 ms

struct Pace {
    double median_ms;
    double p99_deviation_ms;
    double drift_ms;
    double max_deviation_ms;
    int late_periods;  // a wake-up later than the one timer period of slack: the tones had run dry
};

// The periods between returns; their median, the 99th percentile of their deviation from one
// tick's tone, and how far the last return lies from where the first and the exact period put it.
Pace measure(const std::vector<Nanoseconds>& returns) {
    std::vector<double> periods;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < returns.size(); ++i) {
        periods.push_back(static_cast<double>(returns[i] - returns[i - 1]) / 1e6);
        deviations.push_back(std::abs(periods.back() - kPeriodMs));
    }
    std::sort(periods.begin(), periods.end());
    std::sort(deviations.begin(), deviations.end());
    const double span = static_cast<double>(returns.back() - returns.front()) / 1e6;
    const auto late = std::count_if(periods.begin(), periods.end(), [](double period) {
        return period > kPeriodMs + kTimerPeriodMs;
    });
    return {periods[periods.size() / 2], deviations[deviations.size() * 99 / 100],
            span - kPeriodMs * static_cast<double>(returns.size() - 1), deviations.back(),
            static_cast<int>(late)};
}

void report(benchmark::State& state, const Pace& pace, int tones) {
    state.counters["median_period_ms"] = pace.median_ms;
    state.counters["p99_deviation_ms"] = pace.p99_deviation_ms;
    state.counters["drift_ms"] = pace.drift_ms;
    state.counters["max_deviation_ms"] = pace.max_deviation_ms;
    state.counters["late_periods"] = pace.late_periods;
    state.counters["tones"] = tones;
}

// Plays the frame tone `tones` times, drawing on the screen each frame if asked, as the
// traffic loop does.
Pace play_frames(int tones, bool draw) {
    SdlHost host;
    Display display(&host);
    host.attach(display);
    Console console(host);
    display.set_graphics_mode();
    std::vector<Nanoseconds> returns;
    returns.reserve(static_cast<std::size_t>(tones));
    console.play_tone(20000, 1);
    for (int i = 0; i < tones; ++i) {
        if (draw) {
            const int y = (i * 7) % 190;
            display.fill_box(10, y, 60, y + 9, i % 4);
        }
        console.play_tone(20000, 1);
        // The real moment: the game's own time ends every wait at its deadline exactly.
        returns.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
    }
    return measure(returns);
}

void pace_benchmark(benchmark::State& state, bool draw) {
    const XServer x;
    if (x.display().empty()) {
        state.SkipWithError("could not start Xvfb");
        return;
    }
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const int tones = static_cast<int>(state.range(0));
    Pace pace{};
    for (auto _ : state) {
        pace = play_frames(tones, draw);
        state.SetIterationTime(kPeriodMs * tones / 1000.0);
    }
    report(state, pace, tones);
}

void BM_FrameTonePace(benchmark::State& state) {
    pace_benchmark(state, false);
}
// 300 tones are 17 seconds; 10593 are ten minutes, to show that the timeline does not drift.
constexpr int kShortRun = 300;
constexpr int kTenMinutes = 10593;

BENCHMARK(BM_FrameTonePace)
    ->Arg(kShortRun)
    ->Arg(kTenMinutes)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_FrameTonePaceWhileDrawing(benchmark::State& state) {
    pace_benchmark(state, true);
}
BENCHMARK(BM_FrameTonePaceWhileDrawing)
    ->Arg(kShortRun)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace garvok
