// What the window costs in a match, against a floor: the least an SDL2 program does to show a
// 320 x 200 picture at the game's pace (floor_window: the whole picture scaled onto the
// window's own surface and sent, every frame tone). The floor and garvok run side by side, each
// on its own virtual X server, and their CPU use is measured over the same seconds, so that
// whatever else the machine does weighs on both alike. Three rounds at each window size, with
// sound and with --mute; the counters give the medians.
//
// garvok plays its sound on SDL's dummy audio driver, which stands for a working sound device:
// its thread wakes for every buffer as a real device's does, and the samples go nowhere. (A
// machine without a sound card gives garvok no device at all, as --mute does.)

#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/sdl/process_cpu.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

constexpr auto kMeasured = 10s;
constexpr int kRounds = 3;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> environment_for(const XServer& x) {
    return {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
            "SDL_AUDIODRIVER=dummy"};
}

// Starts garvok, brings its window to this size and starts a match with the space bar; none if
// the window does not come up at that size.
std::unique_ptr<ChildProcess> start_match(const XServer& x, int width, int height, bool muted) {
    const std::vector<std::string> arguments =
        muted ? std::vector<std::string>{"--mute"} : std::vector<std::string>{};
    auto garvok = std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, arguments, environment_for(x));
    const std::optional<std::uint64_t> window = x.find_window("Garvok", 20s);
    if (!window) {
        return nullptr;
    }
    const std::string id = std::to_string(*window);
    x.run("xdotool windowmove " + id + " 0 0 windowsize " + id + " " + std::to_string(width) + " " +
          std::to_string(height));
    std::this_thread::sleep_for(1s);
    if (x.window_size(*window) != std::make_pair(width, height)) {
        return nullptr;
    }
    x.run("xdotool windowfocus " + id + " key space");
    return garvok;
}

std::unique_ptr<ChildProcess> start_floor(const XServer& x, int width, int height) {
    std::vector<std::string> environment = environment_for(x);
    environment.push_back("FLOOR_WINDOW_SIZE=" + std::to_string(width) + "x" +
                          std::to_string(height));
    auto floor = std::make_unique<ChildProcess>(FLOOR_EXECUTABLE, environment);
    if (!x.find_window("Floor", 20s)) {
        return nullptr;
    }
    return floor;
}

void BM_WindowInAMatchAgainstTheFloor(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool muted = state.range(2) != 0;
    std::vector<double> floor_percent;
    std::vector<double> game_percent;
    std::vector<double> audio_percent;
    std::vector<double> ratio;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const XServer floor_x(width, height);
            const XServer game_x(width, height);
            if (floor_x.display().empty() || game_x.display().empty()) {
                state.SkipWithError("could not start Xvfb");
                return;
            }
            const auto floor = start_floor(floor_x, width, height);
            const auto garvok = start_match(game_x, width, height, muted);
            if (!floor || !garvok) {
                state.SkipWithError("a window did not come up");
                return;
            }
            // The match set-up builds the sprites; play is under way well within this.
            std::this_thread::sleep_for(3s);
            const CpuTime floor_before = cpu_time(floor->pid());
            const CpuTime game_before = cpu_time(garvok->pid());
            const auto wall_before = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(kMeasured);
            const CpuTime floor_after = cpu_time(floor->pid());
            const CpuTime game_after = cpu_time(garvok->pid());
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before)
                    .count();
            if (!floor->running() || !garvok->running()) {
                state.SkipWithError("a program ended during the measurement");
                return;
            }
            floor_percent.push_back(100.0 * (floor_after.total() - floor_before.total()) / wall);
            game_percent.push_back(100.0 * (game_after.total() - game_before.total()) / wall);
            audio_percent.push_back(100.0 * (game_after.audio - game_before.audio) / wall);
            ratio.push_back(game_percent.back() / std::max(floor_percent.back(), 0.01));
            floor->signal(SIGTERM);
            garvok->signal(SIGTERM);
            floor->wait_exit(5s);
            garvok->wait_exit(5s);
        }
        state.SetIterationTime(static_cast<double>(kRounds) *
                               std::chrono::duration<double>(kMeasured).count());
    }
    state.counters["floor_percent_of_a_core"] = median(floor_percent);
    state.counters["game_percent_of_a_core"] = median(game_percent);
    state.counters["of_it_audio_thread"] = median(audio_percent);
    state.counters["game_over_floor"] = median(ratio);
}
BENCHMARK(BM_WindowInAMatchAgainstTheFloor)
    ->ArgNames({"width", "height", "muted"})
    ->Args({960, 720, 0})
    ->Args({1920, 1440, 0})
    ->Args({960, 720, 1})
    ->Args({1920, 1440, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

}  // namespace garvok
