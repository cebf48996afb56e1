/*
 * Turns game controller buttons into keystrokes, so a controller plays through the same sink as a
 * keyboard. SDL's events drive it: an added device is opened into a free slot, a removed one is
 * closed and its slot cleared, and a button press goes through the button table to the sink. The
 * slots are the only record of what is open.
 */
#include "platform/hosts/window/gamepad.h"

#include <SDL.h>

#include <algorithm>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

// The instance id stays with a controller while it is plugged in, whereas a device index shifts as
// others come and go, so open slots are matched by this id.
SDL_JoystickID instance_of(SDL_GameController* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

}  // namespace

std::optional<Keystroke> keystroke_of_button(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_X:
        case SDL_CONTROLLER_BUTTON_Y:
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Keystroke::character(pc_key::kSpace);
        case SDL_CONTROLLER_BUTTON_START:
        case SDL_CONTROLLER_BUTTON_BACK: return Keystroke::character(pc_key::kEsc);
        default: return std::nullopt;
    }
}

// SDL reports the controllers already plugged in as added, once the subsystem is up.
Gamepads::Gamepads() : subsystem_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

Gamepads::~Gamepads() {
    // Closing needs the subsystem still up, so the slots are emptied before it is quit.
    for (SDL_GameController*& controller : controllers_) {
        if (controller != nullptr) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
        }
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

void Gamepads::open(int device_index) {
    if (!SDL_IsGameController(device_index)) {
        return;
    }
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
    for (SDL_GameController* controller : controllers_) {
        if (controller != nullptr && instance_of(controller) == instance) {
            return;  // reported twice: at the start and as plugged in
        }
    }
    // With all eight slots taken, a ninth controller is left unopened. A failed open returns null,
    // which leaves the slot free for the next one.
    for (SDL_GameController*& controller : controllers_) {
        if (controller == nullptr) {
            controller = SDL_GameControllerOpen(device_index);
            return;
        }
    }
}

void Gamepads::close(SDL_JoystickID instance) {
    for (SDL_GameController*& controller : controllers_) {
        if (controller != nullptr && instance_of(controller) == instance) {
            SDL_GameControllerClose(controller);
            controller = nullptr;
        }
    }
}

void Gamepads::handle(const SDL_Event& event, InputSink& sink) {
    switch (event.type) {
        // Here `which` is a device index, but on removal it is an instance id.
        case SDL_CONTROLLERDEVICEADDED: open(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: close(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (const std::optional<Keystroke> key = keystroke_of_button(
                    static_cast<SDL_GameControllerButton>(event.cbutton.button))) {
                sink.key_down(*key);
            }
            break;
        default: break;
    }
}

}  // namespace garvok
