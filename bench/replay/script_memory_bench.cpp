// Reading a long recording as garvok-replay does, 64 KiB at a time: how fast, and how many bytes
// the parsed script holds per byte of its text (a script is to take less than twice its size).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/session/script/replay_script.h"
#include "tests/support/match_scripts.h"

namespace garvok {
namespace {

// Ten days of play, a lane change every 1.337 s: about 15 MiB of key lines.
constexpr int kMinutes = 10 * 24 * 60;
constexpr std::size_t kPiece = 65536;

// What the heap holds right now, in bytes, mapped blocks included.
double heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

ReplayScript read_in_pieces(std::string_view text) {
    ReplayScriptParser parser("recording");
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        parser.add_text(text.substr(at, kPiece));
    }
    return parser.finish();
}

void BM_ReadRecordingOfTenDays(benchmark::State& bench) {
    const std::string text = test::lane_changing_match(kMinutes);
    double held = 0;
    std::size_t events = 0;
    for (auto _ : bench) {
        const double before = heap_in_use();
        const ReplayScript script = read_in_pieces(text);
        held = heap_in_use() - before;
        events = script.events.size();
        benchmark::DoNotOptimize(events);
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(text.size()));
    bench.counters["script_MiB"] = static_cast<double>(text.size()) / (1 << 20);
    bench.counters["held_per_script_byte"] = held / static_cast<double>(text.size());
    bench.counters["held_per_line"] = held / static_cast<double>(events);
}
BENCHMARK(BM_ReadRecordingOfTenDays)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace garvok
