#pragma once

#include <stdexcept>
#include <string>

#include "platform/machine/base/shown_text.h"

namespace garvok {

// The window could not be opened; what() says why, in a line for standard error after the
// program's name.
class WindowError : public std::runtime_error {
public:
    // SDL's reason for not opening it, shown escaped and cut: it may repeat a driver's name
    // from the environment, control bytes and all.
    explicit WindowError(const std::string& reason)
        : std::runtime_error("cannot open a window: " + shown_reason(reason)) {}

    // Nothing that shows a window is there: no X display, no Wayland, no console SDL can use.
    static WindowError no_display() { return WindowError(); }
    bool display_missing() const { return display_missing_; }

private:
    WindowError() : std::runtime_error("no display to open a window on"), display_missing_(true) {}

    bool display_missing_ = false;
};

}  // namespace garvok
