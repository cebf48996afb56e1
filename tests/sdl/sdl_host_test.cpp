// The window host in this process, its window in a virtual X server: the program's time, which
// moves only in waits, keys taken at the end of a wait, and game controllers (SDL's virtual
// joysticks exist only in the process that makes them) plugged in and out, their buttons pressed
// and the keystrokes the host delivers read back.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/hosts/window/sdl_host.h"
#include "platform/machine/console.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/screen/display.h"
#include "tests/sdl/screen_layout.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

class Keystrokes final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back(key); }
    std::vector<Keystroke> keys;
};

// What the host tells a recorder: the keys with their stamps.
class StampedKeys final : public SessionObserver {
public:
    void session_started(Nanoseconds time_of_day, bool) override { started_at = time_of_day; }
    void key_taken(Nanoseconds at, const Keystroke& key) override { keys.push_back({at, key}); }
    void sound_queued(Nanoseconds, const Sound&) override {}
    void sound_stopped(Nanoseconds, Cycles) override {}
    void session_stopped(Nanoseconds) override {}

    Nanoseconds started_at = -1;
    std::vector<std::pair<Nanoseconds, Keystroke>> keys;
};

constexpr Nanoseconds kMillisecond = 1'000'000;

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        x_.use_for_sdl();
        SdlHostOptions options;
        options.mute = true;
        options.observer = &observer_;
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
    std::vector<Keystroke> settle(std::chrono::milliseconds length = 300ms) {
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
    std::vector<Keystroke> press(SDL_GameControllerButton button) {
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
        std::vector<Keystroke> keys = settle(100ms);
        set(false);
        const std::vector<Keystroke> after = settle(100ms);
        keys.insert(keys.end(), after.begin(), after.end());
        return keys;
    }

    // Types ESC as SDL's event queue would receive it from the keyboard.
    static void push_escape() {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    XServer x_;
    StampedKeys observer_;
    Display display_;
    std::unique_ptr<SdlHost> host_;
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_GameController* controller_ = nullptr;
};

void expect_one(const std::vector<Keystroke>& keys, std::uint8_t code, const std::string& what) {
    ASSERT_EQ(keys.size(), 1u) << what;
    EXPECT_EQ(keys[0].kind, Keystroke::Kind::Character) << what;
    EXPECT_EQ(keys[0].code, code) << what;
}

TEST_F(WindowHost, TheProgramsTimeMovesOnlyWhileItWaitsAndAWaitEndsAtItsDeadline) {
    const Nanoseconds start = host_->now();
    const Nanoseconds start_of_day = host_->time_of_day();
    EXPECT_EQ(start_of_day - start, observer_.started_at);
    EXPECT_EQ(observer_.started_at % 1000, 0) << "the start's time of day, to the microsecond";
    // Work takes no time.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(host_->now(), start);
    // A wait whose deadline has long passed, for the host, ends at that deadline exactly.
    host_->wait(start + kMillisecond);
    EXPECT_EQ(host_->now(), start + kMillisecond);
    // A later wait goes on from there, and ends at its own deadline, never past it.
    host_->wait(start + 50 * kMillisecond);
    EXPECT_LE(host_->now(), start + 50 * kMillisecond);
    EXPECT_GT(host_->now(), start + kMillisecond);
    EXPECT_EQ(host_->time_of_day() - host_->now(), start_of_day - start);
}

TEST_F(WindowHost, KeysAreTakenAtTheEndOfAWaitStampedWithAWholeMicrosecondNoLaterThanIt) {
    Keystrokes sink;
    host_->wait(host_->now() + kMillisecond);
    host_->poll_input(sink);
    // Typed during the work after that poll: the next poll, with no wait between, leaves it.
    push_escape();
    host_->poll_input(sink);
    EXPECT_TRUE(sink.keys.empty());
    const Nanoseconds deadline = host_->now() + 20 * kMillisecond;
    const Nanoseconds before = host_->now();
    host_->wait(deadline);
    host_->poll_input(sink);
    ASSERT_EQ(sink.keys.size(), 1u);
    EXPECT_EQ(sink.keys[0].code, pc_key::kEsc);
    ASSERT_EQ(observer_.keys.size(), 1u);
    const Nanoseconds stamp = observer_.keys[0].first;
    EXPECT_EQ(stamp % 1000, 0);
    EXPECT_GT(stamp, before);
    EXPECT_LE(stamp, deadline);
    // The program goes on from the stamp, as a replay of it does.
    EXPECT_EQ(host_->now(), stamp);
}

// A wait for a key, as the driver point's message waits a second or until a key goes down, and
// keys from xdotool while it runs: Alt+Enter switches fullscreen and the wait runs on to its
// end; Alt alone ends it (at its release, here).
TEST_F(WindowHost, AltEnterLeavesAWaitForAKeyRunningAndAloneAltEndsIt) {
    Console console(*host_);
    const std::optional<std::uint64_t> window = x_.find_window("Garvok", 5s);
    ASSERT_TRUE(window.has_value());
    // Waits `seconds` or for a key while xdotool types `keys` a fifth of a second in; returns
    // how long the wait took in the program's time, and whether the keys were all typed by then.
    const auto wait_while_typing = [&](std::int32_t seconds, const std::string& keys) {
        std::atomic<bool> typed = false;
        std::thread typist([&] {
            x_.run("sleep 0.2; xdotool key " + keys);
            typed = true;
        });
        const Nanoseconds before = host_->now();
        console.sleep_or_key(seconds);
        const Nanoseconds took = host_->now() - before;
        const bool typed_within = typed;
        typist.join();
        return std::make_pair(took, typed_within);
    };
    const auto [chord_wait, chord_typed] = wait_while_typing(2, "alt+Return");
    ASSERT_TRUE(chord_typed) << "the wait ended after " << chord_wait / kMillisecond
                             << " ms, before xdotool had typed Alt+Enter";
    // Two seconds are 36 clock ticks, the first partial: at least 35.
    EXPECT_GE(chord_wait, 35 * 65536 * kNanosecondsPerSecond / 1193182)
        << "Alt+Enter ended the wait after " << chord_wait / kMillisecond << " ms";
    const WindowPlace screen{0, 0, 1280, 1024};
    const std::optional<WindowPlace> place = place_once(
        x_, *window, [&](const WindowPlace& p) { return p == screen; }, 10s);
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(*place, screen) << "not fullscreen: " << to_string(*place);

    const Nanoseconds alt_wait = wait_while_typing(5, "Alt_L").first;
    EXPECT_LT(alt_wait, 4 * kNanosecondsPerSecond) << "Alt alone did not end the wait";
    // The Alt reached the program's time stamped once, when it was handed over; the chord's
    // never did.
    ASSERT_EQ(observer_.keys.size(), 1u);
    EXPECT_EQ(observer_.keys[0].second.kind, Keystroke::Kind::Modifier);
    EXPECT_EQ(observer_.keys[0].second.code, pc_key::kAlt);
}

TEST_F(WindowHost, GamepadButtonsAndTheDpadTypeTheSpaceBarAndStartAndBackTypeEscape) {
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
        const std::vector<Keystroke> keys = press(c.button);
        if (c.code < 0) {
            EXPECT_TRUE(keys.empty()) << what << " typed " << keys.size() << " keys";
        } else {
            expect_one(keys, static_cast<std::uint8_t>(c.code), what);
        }
    }
}

TEST_F(WindowHost, GamepadAControllerPluggedInWhilePlayingWorksAndOnePulledOutIsForgotten) {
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
