#include <cstdint>

#include "game/steps.h"

namespace garvok {

namespace {

// The message, on the right panel below the driver's score.
constexpr int kMessageRow = 7;
constexpr int kMessageColumn = 25;
constexpr std::int32_t kMessageSeconds = 1;

}  // namespace

// The car has climbed past eleven Garvoks: the driver scores, the message shows for a second
// (or until a key goes down) and a new run starts. A key that cut the second short stays
// pending, so the new run's first frame reads it: ESC ends the match, any other key changes
// lanes.
Step driver_point(Game& game) {
    game.state.driver_score = static_cast<std::int16_t>(game.state.driver_score + 1);
    game.display.locate(kMessageRow, kMessageColumn);
    game.display.print_text("Garvok loses!", true);
    game.console.sleep_or_key(kMessageSeconds);
    game.display.clear_screen();
    return Step::StartRun;
}

}  // namespace garvok
