#pragma once

#include <string>

#include "platform/machine/console.h"
#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace garvok {

// Runs the game from its start-up to its exit through the step dispatcher; returns the exit
// status (0 on every normal way out). A service error propagates to the caller, which restores
// the text screen and reports it (report_service_error).
int run_game(Display& display, Console& console);

// After a service error: puts the text screen back and returns the line that reports the error,
// "Error N: MESSAGE", for a host that can show it only later (a terminal, once given back).
std::string restore_after_service_error(Display& display, const ServiceError& error);

// The same, writing the line to standard error at once. Returns kServiceErrorStatus.
int report_service_error(Display& display, const ServiceError& error);

}  // namespace garvok
