#pragma once

#include <SDL_events.h>
#include <SDL_gamecontroller.h>

#include <array>
#include <cstddef>
#include <optional>

#include "platform/machine/host.h"

namespace garvok {

// What a game controller's button types: the face buttons and the d-pad the space bar, Start
// and Back ESC, the others nothing.
std::optional<Keystroke> keystroke_of_button(SDL_GameControllerButton button);

// The game controllers, through SDL's game controller API: each one plugged in (before the start
// or while playing) is opened, each one pulled out closed. Without any, nothing changes.
class Gamepads {
public:
    static constexpr std::size_t kMostControllers = 8;

    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Handles controllers coming and going and their buttons; other events are ignored.
    void handle(const SDL_Event& event, InputSink& sink);

private:
    void open(int device_index);
    void close(SDL_JoystickID instance);

    bool subsystem_ = false;
    std::array<SDL_GameController*, kMostControllers> controllers_{};
};

}  // namespace garvok
