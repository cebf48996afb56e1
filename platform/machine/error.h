#pragma once

#include <exception>

namespace garvok {

// The one error a misused service raises. It carries the machine's error number and its fixed
// message, and it is raised before the service has changed anything.
class ServiceError : public std::exception {
public:
    ServiceError(int number, const char* message) noexcept : number_(number), message_(message) {}

    int number() const noexcept { return number_; }
    const char* what() const noexcept override { return message_; }

private:
    int number_;
    const char* message_;
};

[[noreturn]] inline void raise_illegal_function_call() {
    throw ServiceError(5, "Illegal function call");
}
[[noreturn]] inline void raise_out_of_memory() {
    throw ServiceError(7, "Out of memory");
}
[[noreturn]] inline void raise_type_mismatch() {
    throw ServiceError(13, "Type mismatch");
}

// The status of a program ended by a service error.
inline constexpr int kServiceErrorStatus = 1;

// Thrown by a host when a script's stop line is reached before the program has ended: the replay
// runner's, a recording watched on the page. The session ends there, without the program's own
// end.
struct SessionStopped {};

// Thrown by a host when the player closes the window or the program is told to stop from outside.
// The game's dispatcher answers it by leaving the program as the exit routine does.
struct QuitRequest {};

}  // namespace garvok
