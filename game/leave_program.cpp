#include "game/steps.h"

namespace garvok {

void restore_text_screen(Display& display) {
    display.set_text_mode();
    display.set_text_colours(pc_colour::kLightGrey, pc_colour::kBlack, pc_colour::kBlack);
    display.clear_screen();
}

// The single way out: the text screen restored, with 40 columns after the title or the match
// and 80 after the monochrome warning.
Step leave_program(Game& game) {
    restore_text_screen(game.display);
    return Step::End;
}

}  // namespace garvok
