/*
 * Runs private Xvfb servers and child programs for the window tests, and inspects or drives
 * windows through xdotool, ImageMagick's import and Xlib. The server's constructor learns its
 * display number from a pipe, and the display string made from it directs the later shell commands
 * and Xlib connections; it stays empty if no number arrives. Xlib helpers open and close a
 * connection of their own, so they share none between calls or threads. A child program gets a
 * changed copy of the environment and writes its standard error to a temporary file, while
 * running() collects its exit status for wait_exit() and the destructor.
 */
#include "tests/sdl/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace garvok {

namespace {

using Clock = std::chrono::steady_clock;

// Only a line ended by a newline counts: "12" followed by end of file or the timeout gives an
// empty string. A failed read, as from a pipe still empty, is tried again every 10 ms.
std::string read_line(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto give_up = Clock::now() + timeout;
    // A blocking read on a silent pipe would never get back to the check of the deadline.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    while (Clock::now() < give_up) {
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        } else if (got == 0) {
            return {};
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return {};
}

}  // namespace

XServer::XServer(int screen_width, int screen_height) {
    // Xvfb picks the first free display number itself and writes it to the pipe once it
    // accepts connections. Without -noreset it would reset itself each time its last client
    // left, and refuse the clients that connect meanwhile: a test's program starting while
    // xdotool has just looked for its window, or the second program of a test.
    const std::string screen =
        std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // The pipe's write end stays open across exec, so Xvfb needs only its number: descriptor 4
        // becomes "-displayfd 4".
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
               "0", screen.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec failed. _exit leaves out the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's copy open the pipe could not reach end of file, and a failed Xvfb would be
    // noticed only after the full 20 seconds.
    close(fds[1]);
    const std::string number = read_line(fds[0], std::chrono::seconds(20));
    close(fds[0]);
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

XServer::~XServer() {
    stop();
}

// Returns once the server has ended and been reaped. The pid is then cleared, so the destructor
// does nothing after a test's own stop().
void XServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

bool XServer::accepts_client() const {
    ::Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) {
        return false;
    }
    XCloseDisplay(x);
    return true;
}

// Gives the command's standard output, zero bytes included, as screenshot() needs. Errors and the
// exit status are dropped, so a failed command looks like one that printed nothing. The DISPLAY
// prefix reaches only the first command of a shell list or pipeline.
std::string XServer::run(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    pclose(pipe);
    return out;
}

// The title is used as a regular expression, anchored so that "Garvok" does not match a longer
// title containing it.
std::vector<std::uint64_t> XServer::windows_titled(const std::string& title) const {
    std::istringstream found(run("xdotool search --onlyvisible --name '^" + title + "$'"));
    std::vector<std::uint64_t> windows;
    for (std::string line; std::getline(found, line);) {
        if (!line.empty()) {
            windows.push_back(std::stoull(line));
        }
    }
    return windows;
}

std::optional<std::uint64_t> XServer::find_window(const std::string& title,
                                                  std::chrono::milliseconds timeout) const {
    // A window there only for a moment is not the one looked for: SDL replaces the window it
    // first shows when it makes the OpenGL renderer, and a program that has just ended leaves
    // its window until the server has seen it go. The window found is one still there a
    // little later.
    constexpr std::chrono::milliseconds kStillThere{100};
    const auto give_up = Clock::now() + timeout;
    std::optional<std::uint64_t> candidate;
    for (;;) {
        const std::vector<std::uint64_t> windows = windows_titled(title);
        if (candidate && std::find(windows.begin(), windows.end(), *candidate) != windows.end()) {
            return candidate;
        }
        candidate = windows.empty()
                        ? std::nullopt
                        : std::optional(*std::max_element(windows.begin(), windows.end()));
        // One more look for a window just seen, however short the timeout; a few, if windows keep
        // going as soon as they are seen.
        const auto now = Clock::now();
        // With a timeout of 0 ms, no window at the first look gives nullopt at once; a window seen
        // is looked for again 100 ms later. Candidates that keep vanishing extend the search by at
        // most about 10 * 100 ms = 1 s.
        if (now >= give_up && (!candidate || now >= give_up + 10 * kStillThere)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(candidate ? kStillThere : std::chrono::milliseconds(50));
    }
}

// Gives {0, 0} when xdotool reports nothing, for instance because the window has gone.
std::pair<int, int> XServer::window_size(std::uint64_t window) const {
    std::istringstream shell(run("xdotool getwindowgeometry --shell " + std::to_string(window)));
    int width = 0;
    int height = 0;
    for (std::string line; std::getline(shell, line);) {
        if (line.rfind("WIDTH=", 0) == 0) {
            width = std::stoi(line.substr(6));
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            height = std::stoi(line.substr(7));
        }
    }
    return {width, height};
}

std::vector<std::uint8_t> XServer::screenshot(std::uint64_t window, int width, int height) const {
    const std::string raw = run("import -window " + std::to_string(window) + " -depth 8 rgb:-");
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    // The raw RGB data has no header, so its length is the only check: 1280 x 960 must give
    // 3686400 bytes. A window resized since it was measured, or cut off by the screen's edge,
    // gives an empty result.
    if (raw.size() != size) {
        return {};
    }
    return {raw.begin(), raw.end()};
}

// The rectangle must lie inside a viewable window and on the screen; otherwise XGetImage raises
// BadMatch, and Xlib's default error handler ends the process.
std::vector<std::uint8_t> XServer::grab(std::uint64_t window, int width, int height) const {
    ::Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> rgb;
    XImage* image = XGetImage(x, static_cast<Window>(window), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x_at = 0; x_at < width; ++x_at) {
                const unsigned long pixel = XGetPixel(image, x_at, y);
                for (const unsigned long mask :
                     {image->red_mask, image->green_mask, image->blue_mask}) {
                    // Moves the channel down to bit 0: with a green mask of 0xff00 the shift is 8,
                    // and pixel 0x123456 gives 0x34.
                    rgb.push_back(
                        static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask)));
                }
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return rgb;
}

bool XServer::has_window_manager() const {
    ::Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) {
        return false;
    }
    bool found = false;
    // True means the atom is only looked up; None then shows that no client has ever named it on
    // this server.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &items, &after, &data) == Success) {
            // A missing property also returns Success, but with no items, so the count decides.
            found = items == 1;
            XFree(data);
        }
    }
    XCloseDisplay(x);
    return found;
}

// Sends the message a window manager sends for its close button, so the program can shut down by
// itself. True means the event was sent, not that the program obeyed.
bool XServer::request_close(std::uint64_t window) const {
    ::Display* x = XOpenDisplay(display_.c_str());
    if (x == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, static_cast<Window>(window), False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& environment)
    : ChildProcess(program, {}, environment) {}

// In `environment`, "NAME=value" sets a variable and a bare "NAME" removes it: "WAYLAND_DISPLAY"
// drops the inherited entry and adds none, while "DISPLAY=" leaves it set but empty.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
    char name[] = "/tmp/garvok-stderr-XXXXXX";
    const int error_fd = mkstemp(name);
    // Copied only now, because mkstemp writes the final name over the X's.
    error_path_ = name;
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& change : environment) {
            replaced = replaced || change.substr(0, change.find('=')) == key;
        }
        if (!replaced) {
            variables.push_back(entry);
        }
    }
    for (const std::string& change : environment) {
        if (change.find('=') != std::string::npos) {
            variables.push_back(change);
        }
    }
    // These pointers refer into `variables`, which must not change from here until execve.
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(error_fd, STDERR_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(error_fd);
}

// running() comes first, so that a pid already reaped is not signalled.
ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::remove(error_path_.c_str());
}

bool ChildProcess::running() {
    if (reaped_ || pid_ <= 0) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        // A program killed by a signal has no exit code, so status_ is left as it was.
        if (WIFEXITED(status)) {
            status_ = WEXITSTATUS(status);
        }
        return false;
    }
    return true;
}

// On timeout the program is left running. Its state is checked before the deadline, so one that
// has already ended gives its status even with a timeout of zero.
std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
    const auto give_up = Clock::now() + timeout;
    while (running()) {
        if (Clock::now() >= give_up) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ChildProcess::signal(int number) const {
    kill(pid_, number);
}

// Opens the file afresh, so it gives all that has been written so far, while the program runs or
// after its end.
std::string ChildProcess::standard_error() const {
    std::ifstream in(error_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Changes the test process's own environment, so it must come before SDL's video is initialised
// there; programs started later inherit it too.
void XServer::use_for_sdl() const {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
}

}  // namespace garvok
