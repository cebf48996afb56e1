#include "game/steps.h"

namespace garvok {

// The random generator is seeded exactly once, from the time of day, before anything is shown.
Step start_up(Game& game) {
    game.console.seed_random(static_cast<double>(game.console.seconds_since_midnight()));
    return game.console.display_is_monochrome() ? Step::MonochromeWarning : Step::TitleScreen;
}

}  // namespace garvok
