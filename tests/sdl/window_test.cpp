// The garvok executable for real: its window in a virtual X server, driven with xdotool and
// photographed with ImageMagick, the pictures compared with the emulated screen.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/address_sanitizer.h"
#ifdef GARVOK_ADDRESS_SANITIZER
#define GARVOK_LEAKS_CHECKED 1
#endif
#ifdef GARVOK_LEAKS_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

// On the tests' 1280 x 1024 screen, without a window manager, the window starts four times
// 320 x 240: the largest whole factor that fits.
constexpr int kStartWidth = 1280;
constexpr int kStartHeight = 960;

// The garvok executable, its environment changed as `environment` says (ChildProcess).
std::unique_ptr<ChildProcess> start_garvok(std::vector<std::string> environment) {
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, environment);
}

class GarvokWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> environment = {
                                            "SDL_AUDIODRIVER=dummy"}) {
        environment.push_back("DISPLAY=" + x_.display());
        environment.push_back("WAYLAND_DISPLAY");
        environment.push_back("SDL_VIDEODRIVER=x11");
        return start_garvok(environment);
    }

    std::uint64_t window_of(ChildProcess& garvok) {
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 15s);
        EXPECT_TRUE(window.has_value())
            << "no window titled Garvok; stderr: " << garvok.standard_error();
        return window.value_or(0);
    }

    // Photographs the window until it shows the title as expected at this size, or gives up
    // after a while and reports what differs.
    void expect_title(std::uint64_t window, int width, int height) {
        static const std::vector<std::uint32_t> title = emulated_title();
        const Rect picture = picture_in(width, height);
        std::string failure;
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        do {
            const auto [w, h] = x_.window_size(window);
            if (w != width || h != height) {
                failure = "the window is " + std::to_string(w) + "x" + std::to_string(h);
            } else if (const std::vector<std::uint8_t> shot = x_.screenshot(window, w, h);
                       shot.empty()) {
                failure = "no screenshot (ImageMagick's import)";
            } else {
                std::string first;
                const int failures = mismatches(shot, w, h, title, picture, kPcColours[0], first);
                if (failures == 0) {
                    return;
                }
                failure = std::to_string(failures) + " pixels differ; " + first;
            }
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < give_up);
        ADD_FAILURE() << width << "x" << height << ": " << failure;
    }

    // Without sound the program says so in one line of its own, shows the title and plays on.
    void expect_one_line_about_sound(const std::vector<std::string>& environment) {
        const auto garvok = start(environment);
        const std::uint64_t window = window_of(*garvok);
        ASSERT_NE(window, 0u);
        expect_title(window, kStartWidth, kStartHeight);
        const std::string said = garvok->standard_error();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("garvok: no sound: ", 0), 0u) << said;
        press_escape(window);
        EXPECT_EQ(garvok->wait_exit(1s), 0) << garvok->standard_error();
    }

    void press_escape(std::uint64_t window) {
        x_.run("xdotool windowfocus " + std::to_string(window));
        x_.run("xdotool key Escape");
    }

    XServer x_;
};

TEST_F(GarvokWindow, ShowsTheTitleAtFourToThreeFourTimesOver) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(x_.window_size(window), std::make_pair(kStartWidth, kStartHeight));
    expect_title(window, kStartWidth, kStartHeight);
}

TEST_F(GarvokWindow, KeepsThePictureFourToThreeAndCentredWhenResized) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    // Once the program is up, so that its own placing of the window is over.
    expect_title(window, kStartWidth, kStartHeight);
    for (const auto& [width, height] :
         {std::make_pair(1100, 600), std::make_pair(700, 900), std::make_pair(1001, 751)}) {
        // At the screen's corner, so that the whole window can be photographed.
        x_.run("xdotool windowmove " + std::to_string(window) + " 0 0 windowsize " +
               std::to_string(window) + " " + std::to_string(width) + " " + std::to_string(height));
        expect_title(window, width, height);
    }
}

TEST_F(GarvokWindow, EscapeOnTheTitleEndsTheProgramWithStatusZero) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, kStartWidth, kStartHeight);
    press_escape(window);
    EXPECT_EQ(garvok->wait_exit(1s), 0) << garvok->standard_error();
    EXPECT_FALSE(x_.find_window("Garvok", 0ms).has_value());
}

TEST_F(GarvokWindow, ClosingTheWindowEndsTheProgramWithStatusZero) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, kStartWidth, kStartHeight);
    ASSERT_TRUE(x_.request_close(window));
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    EXPECT_FALSE(x_.find_window("Garvok", 0ms).has_value());
}

TEST_F(GarvokWindow, DestroyedByAnotherClientTheWindowIsClosedWithStatusZero) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, kStartWidth, kStartHeight);
    x_.run("xdotool windowclose " + std::to_string(window));
    EXPECT_EQ(garvok->wait_exit(5s), 0) << garvok->standard_error();
    EXPECT_EQ(garvok->standard_error(), "");
}

TEST_F(GarvokWindow, LosingTheDisplayItSaysSoAndExitsWithStatusOne) {
    const auto garvok = start();
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_title(window, kStartWidth, kStartHeight);
    x_.stop();
    EXPECT_EQ(garvok->wait_exit(5s), 1) << garvok->standard_error();
    EXPECT_EQ(garvok->standard_error(), "garvok: lost the display\n");
}

TEST_F(GarvokWindow, InterruptTerminateAndHangUpEndTheProgramWithStatusZero) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        const auto garvok = start();
        const std::uint64_t window = window_of(*garvok);
        ASSERT_NE(window, 0u);
        expect_title(window, kStartWidth, kStartHeight);
        garvok->signal(signal_number);
        EXPECT_EQ(garvok->wait_exit(5s), 0) << signal_number << ": " << garvok->standard_error();
    }
}

TEST_F(GarvokWindow, WithoutSoundItSaysSoOnceAndPlaysOn) {
    expect_one_line_about_sound({"SDL_AUDIODRIVER=no-such-driver"});
}

// The real default audio driver on a machine without a sound card: libasound's own messages
// would come first.
TEST_F(GarvokWindow, WithoutASoundCardOnlyItsOwnLineSaysSo) {
    if (std::filesystem::exists("/dev/snd")) {
        GTEST_SKIP() << "this machine has sound devices (/dev/snd)";
    }
    expect_one_line_about_sound({"SDL_AUDIODRIVER"});
}

// With nothing that shows a window: no X display, no Wayland, and no video driver asked for,
// so that SDL would fall back on its offscreen driver.
TEST(GarvokWindowWithoutADisplay, ItSaysSoInOneLineAndExitsWithStatusOne) {
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR=/tmp",
         "SDL_AUDIODRIVER=dummy"},
    };
    for (const std::vector<std::string>& environment : environments) {
        const auto garvok = start_garvok(environment);
        const std::string changed = testing::PrintToString(environment);
        EXPECT_EQ(garvok->wait_exit(5s), 1) << changed;
        EXPECT_EQ(garvok->standard_error(),
                  "garvok: no display to open a window on; 'garvok --terminal' plays in this "
                  "terminal\n")
            << changed;
    }
}

// SDL's drawing-only drivers still serve when SDL_VIDEODRIVER asks for one of them.
TEST(GarvokWindowWithoutADisplay, AskedForADrawingOnlyDriverItRuns) {
    for (const char* driver : {"offscreen", "dummy"}) {
        const auto garvok =
            start_garvok({"DISPLAY", "WAYLAND_DISPLAY", std::string("SDL_VIDEODRIVER=") + driver,
                          "SDL_AUDIODRIVER=no-such-driver"});
        // The line about the sound comes once the window is open and SIGTERM is SDL's to meet.
        const auto give_up = std::chrono::steady_clock::now() + 15s;
        while (garvok->standard_error().empty() && garvok->running() &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(garvok->standard_error().rfind("garvok: no sound: ", 0), 0u)
            << driver << ": " << garvok->standard_error();
        garvok->signal(SIGTERM);
        EXPECT_EQ(garvok->wait_exit(5s), 0) << driver << ": " << garvok->standard_error();
    }
}

// In the sanitizer build the programs these tests start check for leaks as they exit: a block
// lost on purpose in the environment they inherit is found. (The system libraries' own are
// suppressed by name, tests/sdl/leak_suppressions.txt.)
TEST(GarvokWindowLeakCheck, IsOnForTheProgramsTheTestsStart) {
#ifdef GARVOK_LEAKS_CHECKED
    // Kept only disguised, where the check does not see a pointer, and freed after it.
    constexpr std::uintptr_t kDisguise = 0xA5A5A5A5A5A5A5A5u;
    static std::atomic<std::uintptr_t> disguised = 0;
    // On a thread of its own, so that no register or stack slot still left holds the block.
    std::thread([] {
        disguised.store(reinterpret_cast<std::uintptr_t>(std::malloc(48)) ^ kDisguise);
    }).join();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 1) << "the leak check is off";
    std::free(reinterpret_cast<void*>(disguised.load() ^ kDisguise));
#else
    GTEST_SKIP() << "not a sanitizer build";
#endif
}

TEST_F(GarvokWindow, WithoutADisplayItSaysSoAndExitsWithStatusOne) {
    const auto garvok = start_garvok(
        {"DISPLAY=", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(garvok->wait_exit(10s), 1);
    const std::string said = garvok->standard_error();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("garvok: cannot open a window: ", 0), 0u) << said;
}

}  // namespace

}  // namespace garvok
