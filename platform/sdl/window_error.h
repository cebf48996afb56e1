#pragma once

#include <stdexcept>
#include <string>

namespace garvok {

// The window could not be opened; what() gives SDL's reason.
class WindowError : public std::runtime_error {
public:
    explicit WindowError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace garvok
