// The garvok process on a virtual X server: how much of a core it takes while the title waits
// for a key, and how long it takes from its start to the title on screen.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/sdl/process_cpu.h"
#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::unique_ptr<ChildProcess> start_garvok(const XServer& x) {
    return std::make_unique<ChildProcess>(
        GARVOK_EXECUTABLE,
        std::vector<std::string>{"DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
                                 "SDL_AUDIODRIVER=dummy"});
}

// Waits until the window shows the title; false if it does not within the timeout.
bool title_shown(const XServer& x, std::chrono::milliseconds timeout) {
    static const std::vector<std::uint32_t> title = emulated_title();
    const auto give_up = Clock::now() + timeout;
    std::optional<std::uint64_t> window;
    while (Clock::now() < give_up) {
        if (!window) {
            window = x.find_window("Garvok", 0ms);
        }
        if (window) {
            const auto [width, height] = x.window_size(*window);
            const std::vector<std::uint8_t> shot = x.grab(*window, width, height);
            std::string failure;
            if (!shot.empty() && mismatches(shot, width, height, title, picture_in(width, height),
                                            kPcColours[0], failure) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// The share of one core the whole garvok process (every thread) uses while the title waits.
void BM_CpuWhileTheTitleWaits(benchmark::State& state) {
    const XServer x;
    const auto garvok = start_garvok(x);
    if (x.display().empty() || !title_shown(x, 20s)) {
        state.SkipWithError("garvok did not show its title");
        return;
    }
    std::this_thread::sleep_for(1s);
    CpuTime used;
    double wall = 0.0;
    for (auto _ : state) {
        const CpuTime before = cpu_time(garvok->pid());
        const auto wall_before = Clock::now();
        std::this_thread::sleep_for(10s);
        const CpuTime after = cpu_time(garvok->pid());
        used.audio += after.audio - before.audio;
        used.other += after.other - before.other;
        wall += std::chrono::duration<double>(Clock::now() - wall_before).count();
        state.SetIterationTime(10.0);
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * (used.audio + used.other) / wall;
    state.counters["of_it_audio_thread"] = 100.0 * used.audio / wall;
    garvok->signal(SIGTERM);
    garvok->wait_exit(5s);
}
BENCHMARK(BM_CpuWhileTheTitleWaits)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// From starting the process to the title, drawn right, in the window.
void BM_StartToTitleOnScreen(benchmark::State& state) {
    const XServer x;
    if (x.display().empty()) {
        state.SkipWithError("could not start Xvfb");
        return;
    }
    for (auto _ : state) {
        const auto started = Clock::now();
        const auto garvok = start_garvok(x);
        if (!title_shown(x, 20s)) {
            state.SkipWithError("garvok did not show its title");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        garvok->signal(SIGTERM);
        garvok->wait_exit(5s);
    }
}
BENCHMARK(BM_StartToTitleOnScreen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace garvok
