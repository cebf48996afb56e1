// The window host with game controllers, in this process (SDL's virtual joysticks exist only in
// the process that makes them): its window in a virtual X server, a virtual controller plugged
// in and out, its buttons pressed, and the keystrokes the host delivers read back.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/pc_keyboard.h"
#include "platform/sdl/sdl_host.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

class Keystrokes final : public InputSink {
public:
    void key_down(const KeyDown& key) override { keys.push_back(key); }
    std::vector<KeyDown> keys;
};

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        SdlHostOptions options;
        options.mute = true;
        host_ = std::make_unique<SdlHost>(options);
        host_->attach(display_);
        // Controllers are heard only while the window has the keyboard, as a game should.
        x_.run("xdotool search --name '^Garvok$' windowfocus --sync");
        settle();
    }
    void TearDown() override {
        unplug();
        host_.reset();
    }

    // Lets the host wait and poll for a while, collecting what it delivers.
    std::vector<KeyDown> settle(std::chrono::milliseconds length = 300ms) {
        Keystrokes sink;
        const auto until = std::chrono::steady_clock::now() + length;
        while (std::chrono::steady_clock::now() < until) {
            host_->wait(host_->now() + 10'000'000);
            host_->poll_input(sink);
        }
        return sink.keys;
    }

    void plug_in() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 1);
        ASSERT_GE(index_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
        controller_ = SDL_GameControllerOpen(index_);
        ASSERT_NE(controller_, nullptr) << SDL_GetError();
        settle();
    }
    void unplug() {
        if (joystick_ == nullptr) {
            return;
        }
        SDL_GameControllerClose(controller_);
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
        controller_ = nullptr;
        joystick_ = nullptr;
        settle();
    }

    // Presses and releases the controller's button through the joystick input it is bound to,
    // and returns what the host delivered meanwhile.
    std::vector<KeyDown> press(SDL_GameControllerButton button) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(controller_, button);
        const auto set = [&](bool down) {
            if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON) {
                SDL_JoystickSetVirtualButton(joystick_, bind.value.button, down ? 1 : 0);
            } else if (bind.bindType == SDL_CONTROLLER_BINDTYPE_HAT) {
                SDL_JoystickSetVirtualHat(joystick_, bind.value.hat.hat,
                                          static_cast<Uint8>(down ? bind.value.hat.hat_mask : 0));
            } else {
                ADD_FAILURE() << "button " << button << " is bound to no input";
            }
        };
        set(true);
        std::vector<KeyDown> keys = settle(100ms);
        set(false);
        const std::vector<KeyDown> after = settle(100ms);
        keys.insert(keys.end(), after.begin(), after.end());
        return keys;
    }

    XServer x_;
    Display display_;
    std::unique_ptr<SdlHost> host_;
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* controller_ = nullptr;
};

void expect_one(const std::vector<KeyDown>& keys, std::uint8_t code, const std::string& what) {
    ASSERT_EQ(keys.size(), 1u) << what;
    EXPECT_EQ(keys[0].kind, KeyDown::Kind::Character) << what;
    EXPECT_EQ(keys[0].code, code) << what;
}

TEST_F(Gamepad, ButtonsAndTheDpadTypeTheSpaceBarAndStartAndBackTypeEscape) {
    ASSERT_NO_FATAL_FAILURE(plug_in());
    const struct {
        SDL_GameControllerButton button;
        int code;  // -1: nothing
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_B, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_X, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_Y, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pc_key::kSpace},
        {SDL_CONTROLLER_BUTTON_START, pc_key::kEsc},
        {SDL_CONTROLLER_BUTTON_BACK, pc_key::kEsc},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1},
        {SDL_CONTROLLER_BUTTON_GUIDE, -1},
    };
    for (const auto& c : cases) {
        const std::string what = SDL_GameControllerGetStringForButton(c.button);
        const std::vector<KeyDown> keys = press(c.button);
        if (c.code < 0) {
            EXPECT_TRUE(keys.empty()) << what << " typed " << keys.size() << " keys";
        } else {
            expect_one(keys, static_cast<std::uint8_t>(c.code), what);
        }
    }
}

TEST_F(Gamepad, AControllerPluggedInWhilePlayingWorksAndOnePulledOutIsForgotten) {
    // None yet: nothing is typed.
    EXPECT_TRUE(settle().empty());
    ASSERT_NO_FATAL_FAILURE(plug_in());
    expect_one(press(SDL_CONTROLLER_BUTTON_A), pc_key::kSpace, "first controller");
    unplug();
    EXPECT_TRUE(settle().empty());
    // Plugged in again, it is a new controller, and it works as the first did.
    ASSERT_NO_FATAL_FAILURE(plug_in());
    expect_one(press(SDL_CONTROLLER_BUTTON_START), pc_key::kEsc, "controller plugged in again");
}

}  // namespace

}  // namespace garvok
