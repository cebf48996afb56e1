// The work of one traffic-loop frame on the headless host: the key read, the Garvok's placing,
// the collision test and the centre line. The frame tone's wait is virtual there and costs
// nothing but the clock's bookkeeping.

#include <benchmark/benchmark.h>

#include <limits>

#include "game/steps.h"
#include "game/traffic_loop.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"

namespace garvok {
namespace {

void BM_TrafficFrame(benchmark::State& bench) {
    ReplayScript script;
    script.stop = std::numeric_limits<Nanoseconds>::max() / 4;
    HeadlessHost host(script);
    Display display;
    host.attach(display);
    Console console(host);
    Game game{display, console};
    start_match(game);
    start_run(game);
    // The car climbs to its first Garvok; the Garvoks pass in the other lane, from every start
    // height in turn, so frames with and without the Garvok drawn and the stripe inverted mix
    // as in play.
    send_animal(game);
    GameState& state = game.state;
    state.animal_x = 147;
    std::int16_t start_height = 0;
    state.animal_y = start_height;
    std::int64_t frames = 0;
    for (auto _ : bench) {
        if (state.animal_y > 124) {
            erase_passed_animal(game);
            start_height = static_cast<std::int16_t>(start_height == -32 ? 0 : start_height - 1);
            state.animal_y = start_height;
        }
        benchmark::DoNotOptimize(play_frame(game));
        ++frames;
    }
    bench.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_TrafficFrame);

}  // namespace
}  // namespace garvok
