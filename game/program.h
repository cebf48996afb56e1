#pragma once

#include <string>

#include "platform/console.h"
#include "platform/display.h"

namespace garvok {

// Runs the game from its start-up to its exit through the step dispatcher; returns the exit
// status (0 on every normal way out). A service error propagates to the caller, which restores
// the text screen and reports it (report_service_error).
int run_game(Display& display, Console& console);

// After a service error: puts the text screen back and writes its line (service_error_line) to
// standard error. Returns the exit status for it, 1.
class ServiceError;
int report_service_error(Display& display, const ServiceError& error);

// "Error N: MESSAGE", the line that reports a service error.
std::string service_error_line(const ServiceError& error);

}  // namespace garvok
