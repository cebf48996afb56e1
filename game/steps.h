#pragma once

#include "game/game_state.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "sprites/sprite_images.h"

namespace garvok {

// The game runs as a chain of steps. Each step does its work and returns the next one to the
// dispatcher, so no step returns to the one it left and a match of any number of runs keeps a
// constant stack.
enum class Step {
    StartUp,
    MonochromeWarning,
    TitleScreen,
    StartMatch,
    StartRun,
    TrafficLoop,
    Crash,
    DriverPoint,
    Verdict,
    LeaveProgram,
    End,
};

// What every step works with: the two services, the match's state and its images.
struct Game {
    Display& display;
    Console& console;
    GameState state{};
    SpriteImages images{};
};

Step start_up(Game& game);            // start_up.cpp
Step monochrome_warning(Game& game);  // title_screen.cpp
Step title_screen(Game& game);        // title_screen.cpp
Step start_match(Game& game);         // match_setup.cpp
Step start_run(Game& game);           // run_setup.cpp
Step traffic_loop(Game& game);        // traffic_loop.cpp
Step crash(Game& game);               // crash.cpp
Step driver_point(Game& game);        // driver_point.cpp
Step verdict(Game& game);             // verdict.cpp
Step leave_program(Game& game);       // leave_program.cpp

// Leaves the screen as every way out of the program does: colour text mode with the column
// count kept, light grey on black, cleared (leave_program.cpp).
void restore_text_screen(Display& display);

// Runs one step and returns the next.
Step run_step(Game& game, Step step);

}  // namespace garvok
