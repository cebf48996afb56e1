#include <string_view>

#include "game/playfield.h"
#include "game/steps.h"
#include "game/taunts.h"
#include "sprites/image_buffer.h"

namespace garvok {

namespace {

// The panel over the whole road and the inner parts of both side panels: a one-pixel bright
// white frame around dark grey.
constexpr int kPanelLeft = 69;
constexpr int kVerdictPanelTop = 70;
constexpr int kPanelRight = 250;
constexpr int kVerdictPanelBottom = 129;

// The Garvok in the panel's lower left part, columns 77 to 109, rows 100 to 125.
constexpr int kAnimalX = 77;
constexpr int kAnimalY = 100;

// The result and the parting line, both from column 15 (pixel column 112).
constexpr int kResultRow = 11;
constexpr int kTauntRow = 15;
constexpr int kTextColumn = 15;

// Every result text has 12 characters; the drawn game has two blanks between its words.
constexpr std::string_view kDriverWins = "Driver Wins!";
constexpr std::string_view kGarvokWins = "Garvok Wins!";
constexpr std::string_view kDrawnGame = "Drawn  Game!";

void show_result(Game& game, std::string_view result, std::int16_t first_taunt, int factor) {
    Display& display = game.display;
    GameState& state = game.state;
    display.locate(kResultRow, kTextColumn);
    display.print_text(result, true);
    state.taunt_pick = pick_taunt(game.console.random_unit(), factor);
    display.locate(kTauntRow, kTextColumn);
    display.print_text(state.taunts[static_cast<std::size_t>(first_taunt + state.taunt_pick)],
                       true);
}

}  // namespace

// ESC ended the match: the panel shows the Garvok, who won and a parting line, and after a new
// key press the program leaves.
Step verdict(Game& game) {
    Display& display = game.display;
    const GameState& state = game.state;
    display.draw_box(kPanelLeft, kVerdictPanelTop, kPanelRight, kVerdictPanelBottom,
                     playfield::kWhite);
    display.fill_box(kPanelLeft + 1, kVerdictPanelTop + 1, kPanelRight - 1, kVerdictPanelBottom - 1,
                     playfield::kBackground);
    put_image(display, kAnimalX, kAnimalY, game.images.animal_image, PutAction::Xor);
    // Three tests on the unchanged scores; exactly one holds.
    if (state.animal_score < state.driver_score) {
        show_result(game, kDriverWins, 0, kDriverTauntFactor);
    }
    if (state.driver_score < state.animal_score) {
        show_result(game, kGarvokWins, kGarvokTauntsFirst, kGarvokTauntFactor);
    }
    if (state.animal_score == state.driver_score) {
        show_result(game, kDrawnGame, kGarvokTauntsFirst, kGarvokTauntFactor);
    }
    // Waits for a new key press: a key already pending does not end it.
    game.console.sleep_or_key(0);
    return Step::LeaveProgram;
}

}  // namespace garvok
