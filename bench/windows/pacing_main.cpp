// garvok-pacing.exe TONES [still]: the game's pace in real time over the window's host on Windows
// (built by the Windows build, run under Wine by windows_bench): the frame tone played TONES times
// through the console, as the traffic loop plays it (drawing a box each frame, or not with
// `still`), and the real moments play_tone returned.
// Prints the median period between returns, the 99th percentile of the periods and their
// largest deviation from the exact one, the drift over the run and the periods later than one
// timer period of slack, in milliseconds, on one line.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hosts/window/sdl_host.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"

namespace {

using namespace garvok;

constexpr double kTimerPeriodMs = 2048.0 * 1000.0 / 1193182.0;  // 1.716 ms
constexpr double kPeriodMs = 33.0 * kTimerPeriodMs;             // 56.642 ms

std::vector<double> frame_returns(int tones, bool draw) {
    SdlHostOptions options;
    options.mute = true;
    SdlHost host(options);
    Display display(&host);
    host.attach(display);
    Console console(host);
    display.set_graphics_mode();
    std::vector<double> returns;
    returns.reserve(static_cast<std::size_t>(tones));
    console.play_tone(20000, 1);
    for (int i = 0; i < tones; ++i) {
        if (draw) {
            const int y = (i * 7) % 190;
            display.fill_box(10, y, 60, y + 9, i % 4);
        }
        console.play_tone(20000, 1);
        returns.push_back(std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
    }
    return returns;
}

}  // namespace

int main(int argc, char** argv) {
    const int tones = argc > 1 ? std::atoi(argv[1]) : 300;
    if (tones < 3) {
        std::fprintf(stderr, "usage: garvok-pacing TONES (3 or more)\n");
        return 2;
    }
    const bool draw = !(argc > 2 && std::string(argv[2]) == "still");
    const std::vector<double> returns = frame_returns(tones, draw);
    std::vector<double> periods;
    for (std::size_t i = 1; i < returns.size(); ++i) {
        periods.push_back(returns[i] - returns[i - 1]);
    }
    std::sort(periods.begin(), periods.end());
    double worst = 0;
    for (const double period : periods) {
        worst = std::max(worst, std::abs(period - kPeriodMs));
    }
    const auto late = std::count_if(periods.begin(), periods.end(), [](double period) {
        return period > kPeriodMs + kTimerPeriodMs;
    });
    const double drift =
        returns.back() - returns.front() - kPeriodMs * static_cast<double>(returns.size() - 1);
    std::printf("median %.3f p99 %.3f max_deviation %.3f drift %.3f late %d\n",
                periods[periods.size() / 2], periods[periods.size() * 99 / 100], worst, drift,
                static_cast<int>(late));
    return 0;
}
