// What garvok says in its window when it has no sound: one line of its own, of bounded length,
// whatever SDL's reason repeats from the environment and whatever the sound libraries under it
// would say (libpulse without a home folder, as libasound without a sound card).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

using namespace std::chrono_literals;

struct SoundCase {
    const char* name;
    std::vector<std::string> environment;  // as ChildProcess takes it
    std::string said;                      // what the line holds after "garvok: no sound: "
};

// libpulse tried, with no sound server to find: it would say its own line when it cannot tell
// where the home folder is.
std::vector<std::string> without_a_sound_server(std::vector<std::string> environment) {
    environment.insert(environment.end(), {"SDL_AUDIODRIVER=pulseaudio",
                                           "PULSE_SERVER=unix:/no-such-directory/native"});
    return environment;
}

// Everything garvok says on standard error while it shows its window, up to SIGTERM.
std::string said_in_the_window(const XServer& x, std::vector<std::string> environment) {
    environment.insert(environment.end(),
                       {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11"});
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    ChildProcess garvok(GARVOK_EXECUTABLE, {"--scale", "1"}, environment);
    const bool window_shown = x.find_window("Garvok", 15s).has_value();
    EXPECT_TRUE(window_shown) << garvok.standard_error();
    // The line is said as the speaker opens, next to the window.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (window_shown && garvok.standard_error().find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(100ms);  // for whatever else would be said after it
    garvok.signal(SIGTERM);
    EXPECT_EQ(garvok.wait_exit(10s), 0) << garvok.standard_error();
    return garvok.standard_error();
}

TEST(GarvokSoundLine, IsTheOnlyLineOfBoundedLengthWithControlBytesEscaped) {
    const XServer x;
    ASSERT_FALSE(x.display().empty()) << "could not start Xvfb (package xvfb)";
    const std::vector<SoundCase> cases = {
        {"a driver name that would set the terminal's title and clear it",
         {"SDL_AUDIODRIVER=x\x1b]0;T\a\x1b[2J"},
         "x\\x1b]0;T\\x07\\x1b[2J"},
        {"a long driver name",
         {"SDL_AUDIODRIVER=" + std::string(100'000, 'd')},
         std::string(150, 'd')},
        {"no HOME", without_a_sound_server({"HOME"}), ""},
        {"an empty HOME", without_a_sound_server({"HOME="}), ""},
        {"a HOME that is not a path", without_a_sound_server({"HOME=home"}), ""},
    };
    constexpr std::size_t kLongestLine = 300;  // bytes
    const std::string prefix = "garvok: no sound: ";
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string said = said_in_the_window(x, c.environment);
        ASSERT_FALSE(said.empty());
        const std::string shown = said.substr(0, kLongestLine);
        EXPECT_EQ(said.find('\n'), said.size() - 1) << shown;
        EXPECT_EQ(said.rfind(prefix, 0), 0u) << shown;
        EXPECT_NE(said.find(c.said, prefix.size()), std::string::npos) << shown;
        EXPECT_LE(said.size(), kLongestLine);
        for (const char byte : said.substr(0, said.size() - 1)) {
            EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f)
                << "byte " << int{static_cast<unsigned char>(byte)} << " in " << shown;
        }
    }
}

}  // namespace

}  // namespace garvok
