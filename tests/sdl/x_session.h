#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace garvok {

// A virtual X server (Xvfb) of its own, on a display number it finds free, for the length of one
// test; and the programs the tests run on it.
class XServer {
public:
    // Starts Xvfb with a screen of this size; display() is empty if it could not be started.
    explicit XServer(int screen_width = 1280, int screen_height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    // Points SDL in this process at this server, on its X11 driver, with no Wayland to prefer.
    void use_for_sdl() const;
    // Ends the server now, under its clients' feet.
    void stop();
    // Whether a client can connect now (it leaves again at once).
    bool accepts_client() const;

    // Runs a shell command with DISPLAY set to this server and returns its standard output.
    std::string run(const std::string& command) const;

    // The id of a visible window with this exact title that stays (not one about to be
    // destroyed), waiting up to `timeout`.
    std::optional<std::uint64_t> find_window(const std::string& title,
                                             std::chrono::milliseconds timeout) const;
    // The window's size, and its picture as 8-bit RGB, row by row.
    std::pair<int, int> window_size(std::uint64_t window) const;
    std::vector<std::uint8_t> screenshot(std::uint64_t window, int width, int height) const;
    // The same picture read straight from the server (XGetImage): quicker, for timing.
    std::vector<std::uint8_t> grab(std::uint64_t window, int width, int height) const;
    // Whether a window manager has said it runs on this server (_NET_SUPPORTING_WM_CHECK).
    bool has_window_manager() const;
    // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
    bool request_close(std::uint64_t window) const;

private:
    std::vector<std::uint64_t> windows_titled(const std::string& title) const;

    pid_t pid_ = -1;
    std::string display_;
};

// A program started with a few environment variables changed, its standard error in a file.
class ChildProcess {
public:
    // `environment` holds NAME=VALUE to set and NAME alone to remove.
    ChildProcess(const std::string& program, const std::vector<std::string>& environment);
    // The same with arguments after the program's name.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once it has exited within `timeout`; none if it is still running, or
    // ended by a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    bool running();
    void signal(int number) const;
    std::string standard_error() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    bool reaped_ = false;
    std::string error_path_;
};

}  // namespace garvok
