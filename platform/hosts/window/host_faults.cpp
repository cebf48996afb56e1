#include "platform/hosts/window/host_faults.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/hosts/real_time/hangup.h"

namespace garvok {

namespace {

bool display_probe_quiet = false;

// Passed on to standard error as libwayland's own handler does, except while SDL looks for a
// display.
__attribute__((format(printf, 1, 0))) void wayland_message(const char* format, va_list arguments) {
    if (!display_probe_quiet) {
        std::vfprintf(stderr, format, arguments);
    }
}

// The X window watched, and whether another client has destroyed it; it stays watched to the
// end, for the errors that SDL's own requests about it cause while it closes. Xlib's handlers
// take no context of their own.
Window watched_window = 0;
bool watched_window_destroyed = false;
int (*earlier_x_error_handler)(::Display*, XErrorEvent*) = nullptr;

int on_x_error(::Display* display, XErrorEvent* error) {
    const bool window_gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (watched_window != 0 && window_gone && error->resourceid == watched_window) {
        watched_window_destroyed = true;
        return 0;
    }
    return earlier_x_error_handler != nullptr ? earlier_x_error_handler(display, error) : 0;
}

void quiet_standard_error(bool quiet);

// Xlib ends the program when this returns, and the connection is dead: nothing of X is
// touched again, and no destructor runs that would.
[[noreturn]] int on_lost_x_server(::Display*) {
    quiet_standard_error(false);  // lost while SDL was still looking for the display
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::fflush(nullptr);
    std::fputs("garvok: lost the display\n", stderr);
    std::fflush(stderr);
    _exit(1);
}

void on_hangup(int) {
    // SDL's handler for SIGTERM asks for the quit event; it runs on this thread, which may be
    // the one waiting for events.
    raise(SIGTERM);
}

bool handles_hangup = false;

// Standard error as it was before the probe made it quiet, or -1.
int saved_standard_error = -1;

// Libraries that SDL loads as it looks for a display write to standard error themselves
// (libdecor: "No plugins found, falling back on no decorations"): for that while, standard
// error leads nowhere. The program says nothing of its own meanwhile.
void quiet_standard_error(bool quiet) {
    std::fflush(stderr);
    if (quiet && saved_standard_error < 0) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0) {
            return;
        }
        saved_standard_error = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_standard_error >= 0) {
            dup2(nowhere, STDERR_FILENO);
        }
        close(nowhere);
    } else if (!quiet && saved_standard_error >= 0) {
        dup2(saved_standard_error, STDERR_FILENO);
        close(saved_standard_error);
        saved_standard_error = -1;
    }
}

}  // namespace

void quiet_display_probe(bool quiet) {
    display_probe_quiet = quiet;
    wl_log_set_handler_client(&wayland_message);
    quiet_standard_error(quiet);
}

std::optional<std::string> out_of_file_descriptors() {
    // A display's connection and its wake-up pipe take two at the least.
    std::array<int, 2> ends{};
    if (pipe(ends.data()) == 0) {
        close(ends[0]);
        close(ends[1]);
        return std::nullopt;
    }
    const int error = errno;
    if (error != EMFILE && error != ENFILE) {
        return std::nullopt;
    }
    std::string reason = std::strerror(error);
    rlimit limit{};
    if (error == EMFILE && getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
        limit.rlim_cur != RLIM_INFINITY) {
        reason += " (at most " + std::to_string(limit.rlim_cur) + " at once)";
    }
    return reason;
}

void end_on_hangup() {
    if (!hangup_has_default_action()) {
        return;
    }
    struct sigaction hangup {};
    hangup.sa_handler = &on_hangup;
    sigemptyset(&hangup.sa_mask);
    sigaction(SIGHUP, &hangup, nullptr);
    handles_hangup = true;
}

void stop_ending_on_hangup() {
    if (handles_hangup) {
        signal(SIGHUP, SIG_DFL);
        handles_hangup = false;
    }
}

void meet_x_faults() {
    earlier_x_error_handler = XSetErrorHandler(&on_x_error);
    XSetIOErrorHandler(&on_lost_x_server);
}

void watch_x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watched_window = info.info.x11.window;
    watched_window_destroyed = false;
    // X tells of the window's end in a DestroyNotify, which SDL passes on only as a system
    // event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool x_window_destroyed(const SDL_Event& event) {
    if (event.type == SDL_SYSWMEVENT && event.syswm.msg != nullptr &&
        event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x_event = event.syswm.msg->msg.x11.event;
        if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == watched_window) {
            watched_window_destroyed = true;
        }
    }
    return x_window_destroyed();
}

bool x_window_destroyed() {
    return watched_window != 0 && watched_window_destroyed;
}

}  // namespace garvok
