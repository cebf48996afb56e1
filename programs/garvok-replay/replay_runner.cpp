#include "programs/garvok-replay/replay_runner.h"

#include <array>
#include <cstdio>

#include "game/program.h"
#include "platform/machine/console.h"
#include "platform/machine/error.h"

namespace garvok {

int run_replay(const ReplayScript& script, ReplayLog& log) {
    Display display;
    return run_replay(script, log, display);
}

int run_replay(const ReplayScript& script, ReplayLog& log, Display& display) {
    HeadlessHost host(script, &log);
    host.attach(display);
    Console console(host);
    host.log("start");
    try {
        const int status = run_game(display, console);
        std::array<char, 16> text{};
        host.log(exit_line(status, text));
        return status;
    } catch (const ServiceError& error) {
        std::array<char, 96> text{};
        host.log(service_error_line(error.number(), error.what(), text));
        return report_service_error(display, error);
    } catch (const ReplayStopped&) {
        return kReplayStopped;
    }
}

}  // namespace garvok
