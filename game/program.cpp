#include "game/program.h"

#include <cstdio>
#include <memory>

#include "game/steps.h"
#include "platform/machine/error.h"

namespace garvok {

Step run_step(Game& game, Step step) {
    switch (step) {
        case Step::StartUp: return start_up(game);
        case Step::MonochromeWarning: return monochrome_warning(game);
        case Step::TitleScreen: return title_screen(game);
        case Step::StartMatch: return start_match(game);
        case Step::StartRun: return start_run(game);
        case Step::TrafficLoop: return traffic_loop(game);
        case Step::Crash: return crash(game);
        case Step::DriverPoint: return driver_point(game);
        case Step::Verdict: return verdict(game);
        case Step::LeaveProgram: return leave_program(game);
        case Step::End: break;
    }
    return Step::End;
}

int run_game(Display& display, Console& console) {
    // The state and the images live for the whole run; they are made before anything is shown.
    const auto game = std::make_unique<Game>(Game{display, console});
    Step step = Step::StartUp;
    while (step != Step::End) {
        try {
            step = run_step(*game, step);
        } catch (const QuitRequest&) {
            // The window was closed or the program was told to stop: leave as the exit routine
            // does, whatever step was running.
            step = Step::LeaveProgram;
        }
    }
    return 0;
}

int report_service_error(Display& display, const ServiceError& error) {
    const std::string line = restore_after_service_error(display, error);
    std::fprintf(stderr, "%s\n", line.c_str());
    return kServiceErrorStatus;
}

std::string restore_after_service_error(Display& display, const ServiceError& error) {
    restore_text_screen(display);
    return "Error " + std::to_string(error.number()) + ": " + error.what();
}

}  // namespace garvok
