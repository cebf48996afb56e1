#include "game/steps.h"

namespace garvok {

// The single way out: colour text mode with the column count kept (40 after the title or the
// match, 80 after the monochrome warning), light grey on black, cleared.
Step leave_program(Game& game) {
    game.display.set_text_mode();
    game.display.set_text_colours(7, 0, 0);
    game.display.clear_screen();
    return Step::End;
}

}  // namespace garvok
