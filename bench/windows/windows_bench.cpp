// The Windows programs under Wine, on a virtual X server: the game's pace over the window's host
// (garvok-pacing.exe: the median and 99th percentile of the frame tone's period, its largest
// deviation, the drift over the run, the periods late by more than a timer period) and the time
// from starting garvok.exe to its title on screen. Wine's prefix is made for the run in a
// scratch folder, and every Wine process in it ended at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"
#include "tests/support/shell_text.h"

namespace garvok {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Wine in a prefix of the benchmark's own, as the tests run it.
class Wine {
public:
    Wine()
        : prefix_(fs::temp_directory_path() / ("garvok-wine-bench-" + std::to_string(getpid()))) {
        setenv("WINEPREFIX", prefix_.c_str(), 1);
        setenv("WINEARCH", "win64", 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml,winealsa.drv,winepulse.drv=", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        made_ = std::system("wine wineboot --init >/dev/null 2>&1 && wineserver -w") == 0;
    }
    ~Wine() {
        [[maybe_unused]] const int ended = std::system("wineserver -k >/dev/null 2>&1");
        fs::remove_all(prefix_);
    }
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    bool made() const { return made_; }

private:
    fs::path prefix_;
    bool made_ = false;
};

void BM_FrameTonePaceUnderWine(benchmark::State& state) {
    const XServer x;
    const Wine wine;
    if (x.display().empty() || !wine.made()) {
        state.SkipWithError("could not start Xvfb or make Wine's prefix");
        return;
    }
    std::string said;
    for (auto _ : state) {
        said = x.run("wine " + test::shell_quoted(GARVOK_WINDOWS_PACING) + " " +
                     std::to_string(state.range(0)) + " 2>/dev/null");
        state.SetIterationTime(static_cast<double>(state.range(0)) * 0.0566);
    }
    std::istringstream fields(said);
    std::string name;
    double value = 0;
    while (fields >> name >> value) {
        state.counters[name + (name == "late" ? "_periods" : "_ms")] = value;
    }
    if (state.counters.empty()) {
        state.SkipWithError(("garvok-pacing.exe said: " + said).c_str());
    }
}
// 300 tones are 17 seconds.
BENCHMARK(BM_FrameTonePaceUnderWine)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

bool title_shown(const XServer& x, std::chrono::milliseconds timeout) {
    static const std::vector<std::uint32_t> title = emulated_title();
    const auto give_up = Clock::now() + timeout;
    while (Clock::now() < give_up) {
        if (const auto window = x.find_window("Garvok", 0ms)) {
            const auto [width, height] = x.window_size(*window);
            const std::vector<std::uint8_t> shot = x.grab(*window, width, height);
            std::string failure;
            if (!shot.empty() && mismatches(shot, width, height, title, picture_in(width, height),
                                            kPcColours[0], failure) == 0) {
                return true;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// From starting garvok.exe to the title, drawn right, in its window: Wine's own start included,
// its prefix already made (as on every start but the first).
void BM_StartToTitleUnderWine(benchmark::State& state) {
    const XServer x;
    const Wine wine;
    if (x.display().empty() || !wine.made()) {
        state.SkipWithError("could not start Xvfb or make Wine's prefix");
        return;
    }
    for (auto _ : state) {
        const auto started = Clock::now();
        auto garvok = std::make_unique<ChildProcess>(
            GARVOK_WINE, std::vector<std::string>{GARVOK_WINDOWS_EXECUTABLE},
            std::vector<std::string>{"DISPLAY=" + x.display()});
        if (!title_shown(x, 30s)) {
            state.SkipWithError("garvok.exe did not show its title");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        x.run("xdotool search --name '^Garvok$' windowfocus key Escape");
        garvok->wait_exit(20s);
    }
}
BENCHMARK(BM_StartToTitleUnderWine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace garvok
