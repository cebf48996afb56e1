// The browser build's figures: the node replay runner on the ten-minute match as a ratio to the
// native runner in the same run, the page's size, the time from navigation to the title on the
// canvas, the page's CPU while the title waits, and its renderer time in a match against a
// floor page's (page_probe.py and floor.html in headless Chromium), the page going to the
// end of the ten-minute match watched as a recording (seek_probe.py), and the time from the
// first key to the match's first screen (first_key_probe.py).

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/match_scripts.h"

namespace garvok {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path ten_minute_script() {
    const fs::path path =
        fs::temp_directory_path() / ("garvok-web-bench-" + std::to_string(getpid()) + ".txt");
    std::ofstream(path) << test::lane_changing_match(10);
    return path;
}

// Seconds that `command` took; negative when it did not end with status 0.
double seconds_of(const std::string& command) {
    const Clock::time_point start = Clock::now();
    const int status = std::system((command + " >/dev/null").c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1.0;
}

void BM_NodeRunnerTenMinuteMatch(benchmark::State& state) {
    const fs::path script = ten_minute_script();
    const std::string native = std::string("'") + GARVOK_REPLAY + "' '" + script.string() + "'";
    const std::string node =
        std::string("'") + GARVOK_NODE + "' '" + GARVOK_NODE_REPLAY + "' '" + script.string() + "'";
    double native_total = 0.0;
    double node_total = 0.0;
    for (auto _ : state) {
        const double native_seconds = seconds_of(native);
        const double node_seconds = seconds_of(node);
        if (native_seconds < 0.0 || node_seconds < 0.0) {
            state.SkipWithError("a runner did not finish the match");
            break;
        }
        state.SetIterationTime(node_seconds);
        native_total += native_seconds;
        node_total += node_seconds;
    }
    fs::remove(script);
    state.counters["native_s"] = native_total / static_cast<double>(state.iterations());
    state.counters["node_s"] = node_total / static_cast<double>(state.iterations());
    state.counters["node_to_native"] = node_total / native_total;
}
BENCHMARK(BM_NodeRunnerTenMinuteMatch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PageSize(benchmark::State& state) {
    double bytes = 0.0;
    for (auto _ : state) {
        bytes = 0.0;
        for (const auto& entry : fs::directory_iterator(fs::path(GARVOK_WEB_BUILD) / "site")) {
            bytes += static_cast<double>(entry.file_size());
        }
    }
    state.counters["bytes"] = bytes;
    state.counters["of_1MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_PageSize)->Iterations(1);

// One run of page_probe.py: the time to the title, the CPU on the title, and the renderer's
// share in a match against the floor page's (medians of three, taken in turn in the same run).
void BM_PageTitleAndMatch(benchmark::State& state) {
    const std::string command = std::string("GARVOK_SITE='") + GARVOK_WEB_BUILD +
                                "/site' GARVOK_REPLAY='" + GARVOK_REPLAY + "' '" + GARVOK_PYTHON +
                                "' '" + GARVOK_SOURCE_DIR + "/bench/web/page_probe.py'";
    const std::array<std::string, 4> names = {"time_to_title_ms", "title_cpu_fraction",
                                              "match_cpu_fraction", "floor_cpu_fraction"};
    std::array<double, 4> figures{};
    for (auto _ : state) {
        const std::unique_ptr<FILE, int (*)(FILE*)> probe(popen(command.c_str(), "r"), pclose);
        if (!probe) {
            state.SkipWithError("cannot run the page probe");
            break;
        }
        char name[64] = {};
        double value = 0.0;
        std::size_t found = 0;
        while (std::fscanf(probe.get(), "%63s %lf", name, &value) == 2) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == name) {
                    figures[i] = value;
                    ++found;
                }
            }
        }
        if (found != names.size()) {
            state.SkipWithError("the page probe gave too few figures");
            break;
        }
    }
    state.counters["to_title_ms"] = figures[0];
    state.counters["title_cpu"] = figures[1];
    state.counters["match_cpu"] = figures[2];
    state.counters["floor_cpu"] = figures[3];
    state.counters["match_to_floor"] = figures[3] > 0.0 ? figures[2] / figures[3] : 0.0;
}
BENCHMARK(BM_PageTitleAndMatch)->Unit(benchmark::kSecond)->Iterations(1);

// One run of seek_probe.py on the ten-minute match: the page's time from moving the timeline to
// a second before the recording's end to showing that moment (the median of three).
void BM_PageSeekTenMinuteMatch(benchmark::State& state) {
    const fs::path script = ten_minute_script();
    const std::string command = std::string("GARVOK_SITE='") + GARVOK_WEB_BUILD + "/site' '" +
                                GARVOK_PYTHON + "' '" + GARVOK_SOURCE_DIR +
                                "/bench/web/seek_probe.py' '" + script.string() + "'";
    double seek_ms = -1.0;
    for (auto _ : state) {
        const std::unique_ptr<FILE, int (*)(FILE*)> probe(popen(command.c_str(), "r"), pclose);
        if (!probe) {
            state.SkipWithError("cannot run the seek probe");
            break;
        }
        char name[64] = {};
        double value = 0.0;
        while (std::fscanf(probe.get(), "%63s %lf", name, &value) == 2) {
            if (std::string(name) == "seek_ms") {
                seek_ms = value;
            }
        }
        if (seek_ms < 0.0) {
            state.SkipWithError("the seek probe gave no figure");
            break;
        }
    }
    fs::remove(script);
    state.counters["seek_ms"] = seek_ms;
}
BENCHMARK(BM_PageSeekTenMinuteMatch)->Unit(benchmark::kSecond)->Iterations(1);

// One run of first_key_probe.py: the time from the space bar to the match's first screen on a
// fresh browser's first page and on the page after it (medians of three): the page's sound is
// made with the page, so the first key waits for nothing the later ones do not.
void BM_PageFirstKey(benchmark::State& state) {
    const std::string command = std::string("GARVOK_SITE='") + GARVOK_WEB_BUILD + "/site' '" +
                                GARVOK_PYTHON + "' '" + GARVOK_SOURCE_DIR +
                                "/bench/web/first_key_probe.py'";
    double first_ms = -1.0;
    double later_ms = -1.0;
    for (auto _ : state) {
        const std::unique_ptr<FILE, int (*)(FILE*)> probe(popen(command.c_str(), "r"), pclose);
        if (!probe) {
            state.SkipWithError("cannot run the first key probe");
            break;
        }
        char name[64] = {};
        double value = 0.0;
        while (std::fscanf(probe.get(), "%63s %lf", name, &value) == 2) {
            if (std::string(name) == "first_key_frame_ms") {
                first_ms = value;
            } else if (std::string(name) == "later_key_frame_ms") {
                later_ms = value;
            }
        }
        if (first_ms < 0.0 || later_ms < 0.0) {
            state.SkipWithError("the first key probe gave too few figures");
            break;
        }
    }
    state.counters["first_key_ms"] = first_ms;
    state.counters["later_key_ms"] = later_ms;
}
BENCHMARK(BM_PageFirstKey)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace garvok
