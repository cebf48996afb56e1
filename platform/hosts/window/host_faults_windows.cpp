#include <SDL.h>
#include <windows.h>

#include "platform/hosts/window/host_faults.h"

namespace garvok {

namespace {

// Set once the host has stopped taking the console's events: a console closed, a log-off or a
// shut-down waits for it (the system ends the program once the handler returns), so that the
// game ends the clean way, its recording closed.
HANDLE host_ended = nullptr;
bool handles_console_events = false;

// Runs on a thread of its own, which the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system gives a program a few seconds after a close before it ends it.
        constexpr DWORD kLongestWait = 4000;
        WaitForSingleObject(host_ended, kLongestWait);
    }
    return TRUE;
}

}  // namespace

// Windows' own display is always there: nothing to keep quiet while SDL looks for it.
void quiet_display_probe(bool) {}

// Windows' handles have no per-process limit that a start could meet first.
std::optional<std::string> out_of_file_descriptors() {
    return std::nullopt;
}

// The console the program was started from tells of Ctrl+C, Ctrl+Break, its window closed, a
// log-off and a shut-down: each ends the game as the window closed does, with status 0.
void end_on_hangup() {
    if (handles_console_events) {
        return;
    }
    if (host_ended == nullptr) {
        host_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(host_ended);
    }
    handles_console_events = SetConsoleCtrlHandler(&on_console_event, TRUE) != 0;
}

void stop_ending_on_hangup() {
    if (!handles_console_events) {
        return;
    }
    SetConsoleCtrlHandler(&on_console_event, FALSE);
    handles_console_events = false;
    if (host_ended != nullptr) {
        SetEvent(host_ended);
    }
}

// No X server on Windows: a window another program destroys is closed as any other.
void meet_x_faults() {}

void watch_x_window(SDL_Window*) {}

bool x_window_destroyed(const SDL_Event&) {
    return false;
}

bool x_window_destroyed() {
    return false;
}

}  // namespace garvok
