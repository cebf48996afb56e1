// The bytes a terminal is sent an update in a replayed two-minute match (the title's space bar, a
// lane change every 1.337 s, ESC, the verdict's key), and the time TerminalPicture::update takes
// there, on the playfield alone (whole and unchanged) and on one update of play.
// An update is made at each of the program's waits where the screen changed since the last, as
// the terminal host presents at most once a wait, from what the display says was drawn since,
// as the host makes it. The benchmark's time is that of update() alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/program.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/terminal/terminal_picture.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"
#include "tests/support/match_scripts.h"

namespace garvok {
namespace {

class ChangeFlag final : public ScreenObserver {
public:
    void screen_changed() override { changed = true; }
    bool changed = true;
};

struct MatchUpdates {
    int status = -1;
    std::int64_t updates = 0;
    std::int64_t bytes = 0;
    std::size_t most_bytes = 0;
    double seconds = 0;  // in update()
};

MatchUpdates play_match(const ReplayScript& script, ColourDepth depth, TerminalSize size) {
    ChangeFlag flag;
    Display display(&flag);
    TerminalPicture picture(depth);
    picture.resize(size);
    MatchUpdates match;
    HeadlessHost host(script);
    host.attach(display);
    host.on_wait = [&] {
        if (!flag.changed) {
            return;
        }
        flag.changed = false;
        const auto start = std::chrono::steady_clock::now();
        const std::string_view bytes = picture.update(display, display.take_drawn());
        benchmark::DoNotOptimize(bytes.data());
        match.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++match.updates;
        match.bytes += static_cast<std::int64_t>(bytes.size());
        match.most_bytes = std::max(match.most_bytes, bytes.size());
    };
    Console console(host);
    match.status = run_game(display, console);
    return match;
}

void BM_MatchUpdateBytes(benchmark::State& bench, ColourDepth depth, TerminalSize size) {
    const ReplayScript script =
        parse_replay_script(test::lane_changing_match(2), "two-minute match");
    MatchUpdates match;
    for (auto _ : bench) {
        match = play_match(script, depth, size);
        if (match.status != 0) {
            bench.SkipWithError("the match did not end normally");
            return;
        }
        bench.SetIterationTime(match.seconds);
    }
    const auto updates = static_cast<double>(match.updates);
    bench.counters["updates"] = updates;
    bench.counters["bytes_mean"] = static_cast<double>(match.bytes) / updates;
    bench.counters["bytes_max"] = static_cast<double>(match.most_bytes);
    bench.counters["update_us"] = match.seconds * 1e6 / updates;
}
BENCHMARK_CAPTURE(BM_MatchUpdateBytes, exact_truecolour, ColourDepth::TrueColour,
                  TerminalPicture::kExact)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MatchUpdateBytes, small_256_colours, ColourDepth::Colours256,
                  TerminalPicture::kSmallest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The playfield `ms` milliseconds into a match begun at 100 ms.
Display playfield_at(int ms) {
    Display display;
    HeadlessHost host(
        parse_replay_script("at 100 key space\nstop " + std::to_string(ms) + "\n", "playfield"));
    Console console(host);
    try {
        run_game(display, console);
    } catch (const ReplayStopped&) {
    }
    return display;
}

// One update of the playfield at 320 x 100 in 24-bit colour: drawn whole (after a resize or
// SIGCONT), and unchanged (nothing to compose, nothing written).
void BM_PlayfieldUpdate(benchmark::State& bench, bool whole) {
    const Display display = playfield_at(3000);
    TerminalPicture picture(ColourDepth::TrueColour);
    picture.resize(TerminalPicture::kExact);
    std::size_t bytes = picture.update(display).size();
    for (auto _ : bench) {
        if (whole) {
            picture.redraw_whole();
        }
        bytes = picture.update(display).size();
        benchmark::DoNotOptimize(bytes);
    }
    bench.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PlayfieldUpdate, whole, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlayfieldUpdate, unchanged, false)->Unit(benchmark::kMicrosecond);

// One update of play: the screen of one traffic frame and of the next (the Garvok a step further
// down, the centre line inverted), shown in turn, so that every update() draws what one frame of
// play changed.
void BM_PlayFrame(benchmark::State& bench, ColourDepth depth, TerminalSize size) {
    const Display frames[] = {playfield_at(1100), playfield_at(1157)};
    TerminalPicture picture(depth);
    picture.resize(size);
    picture.update(frames[0]);
    std::int64_t bytes = 0;
    std::size_t next = 1;
    for (auto _ : bench) {
        const std::size_t update_bytes = picture.update(frames[next]).size();
        benchmark::DoNotOptimize(update_bytes);
        bytes += static_cast<std::int64_t>(update_bytes);
        next ^= 1;
    }
    bench.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_PlayFrame, exact_truecolour, ColourDepth::TrueColour, TerminalPicture::kExact)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PlayFrame, small_256_colours, ColourDepth::Colours256,
                  TerminalPicture::kSmallest)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace garvok
