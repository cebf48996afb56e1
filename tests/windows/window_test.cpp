// garvok.exe under Wine, in a virtual X server of its own: the title and a match's verdict shown
// pixel for pixel as garvok-replay draws them, a session recorded on Windows replayed on Linux
// to the live log and one recorded on Linux watched on Windows to its log, the exit statuses of
// each way out, a file name in UTF-8 and the one line that says the terminal host is not there.

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/screen/screen_image.h"
#include "tests/sdl/title_picture.h"
#include "tests/sdl/x_session.h"
#include "tests/support/shell_text.h"
#include "tests/windows/wine.h"

namespace garvok {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A folder in UTF-8 that a recording is made into.
const std::string kFolder = "Spiele-\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC";

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The emulated screen in a PNG of the runner's, as 0xRRGGBB pixels; empty if it cannot be read.
std::vector<std::uint32_t> screen_of(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0 || image.width != 320 ||
        image.height != 200) {
        return {};
    }
    std::vector<std::uint32_t> pixels;
    for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
        pixels.push_back((std::uint32_t{rgb[at]} << 16U) | (std::uint32_t{rgb[at + 1]} << 8U) |
                         rgb[at + 2]);
    }
    return pixels;
}

// The time of the last line of a log that names this event ("key", "exit"); -1 if none.
double last_time_of(const std::string& log, const std::string& event) {
    std::istringstream lines(log);
    double found = -1;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double at = 0;
        std::string kind;
        if (fields >> at >> kind && kind == event) {
            found = at;
        }
    }
    return found;
}

class WindowsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
        folder_ = fs::temp_directory_path() / ("garvok-wine-window-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / fs::u8path(kFolder));
    }

    void TearDown() override {
        test::end_wine();
        fs::remove_all(folder_);
    }

    // garvok.exe with these arguments, started in the test's folder.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) {
        const fs::path here = fs::current_path();
        fs::current_path(folder_);
        auto garvok = std::make_unique<ChildProcess>(
            test::wine_program(), test::wine_arguments(GARVOK_WINDOWS_EXECUTABLE, arguments),
            std::vector<std::string>{"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                     "SDL_AUDIODRIVER=dummy"});
        fs::current_path(here);
        return garvok;
    }

    std::uint64_t window_of(ChildProcess& garvok) {
        const std::optional<std::uint64_t> window = x_.find_window("Garvok", 30s);
        EXPECT_TRUE(window.has_value())
            << "no window titled Garvok; stderr: " << garvok.standard_error();
        return window.value_or(0);
    }

    // Photographs the window until it shows `screen` as the window shows the emulated screen
    // (4:3, sharp, centred in the border's colour), or gives up after a while and says what
    // differs.
    void expect_screen(std::uint64_t window, const std::vector<std::uint32_t>& screen,
                       std::uint32_t border, const std::string& what) {
        std::string failure;
        const auto give_up = Clock::now() + 20s;
        do {
            const auto [w, h] = x_.window_size(window);
            if (const std::vector<std::uint8_t> shot = x_.screenshot(window, w, h); shot.empty()) {
                failure = "no screenshot (ImageMagick's import)";
            } else {
                std::string first;
                const int failures =
                    mismatches(shot, w, h, screen, picture_in(w, h), border, first);
                if (failures == 0) {
                    return;
                }
                failure = std::to_string(w) + "x" + std::to_string(h) + ": " +
                          std::to_string(failures) + " pixels differ; " + first;
            }
            std::this_thread::sleep_for(100ms);
        } while (Clock::now() < give_up);
        ADD_FAILURE() << what << ": " << failure;
    }

    void press(std::uint64_t window, const std::string& key) {
        x_.run("xdotool windowfocus " + std::to_string(window) + " key " + key);
    }

    // garvok-replay on Linux, in the test's folder: its standard output.
    std::string replay(const std::string& script) {
        return x_.run("cd " + test::shell_quoted(folder_.string()) + " && " +
                      test::shell_quoted(GARVOK_REPLAY) + " " + test::shell_quoted(script) +
                      " 2>&1");
    }

    XServer x_;
    fs::path folder_;
};

// From the start to the title on screen, a match of lane changes to its verdict, and the key
// that leaves it: the title is the emulated one, the verdict the runner's screen at the moment
// before the last key, the recording made on Windows replays on Linux to the live log, and the
// program ends with status 0. The recording and the log go into a folder named in UTF-8.
TEST_F(WindowsWindow, PlaysTheRunnersGameAndItsRecordingReplaysOnLinux) {
    const std::string record = kFolder + "/Aufnahme-\xC3\xBC.txt";
    const std::string log = kFolder + "/Ereignisse.txt";
    const auto started = Clock::now();
    const auto garvok = start({"--record", record, "--log", log});
    const std::uint64_t window = window_of(*garvok);
    ASSERT_NE(window, 0u);
    expect_screen(window, emulated_title(), kPcColours[0], "the title");
    const auto to_title =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    RecordProperty("start_to_title_ms", static_cast<int>(to_title.count()));

    press(window, "space");
    for (const char* key : {"a", "shift+b", "F1", "Left", "space", "x", "3"}) {
        std::this_thread::sleep_for(450ms);
        press(window, key);
    }
    press(window, "Escape");
    // The verdict waits for a key: the runner's screen of it comes from the recording so far.
    std::this_thread::sleep_for(4s);
    std::string so_far = read_file(folder_ / fs::u8path(record));
    ASSERT_FALSE(so_far.empty()) << garvok->standard_error();
    const double escape_at = last_time_of(read_file(folder_ / fs::u8path(log)), "key");
    ASSERT_GT(escape_at, 0) << read_file(folder_ / fs::u8path(log));
    std::ofstream(folder_ / "verdict.txt", std::ios::binary)
        << so_far << "at " << std::to_string(escape_at + 3500) << " screen verdict.png\nstop "
        << std::to_string(escape_at + 3600) << "\n";
    replay("verdict.txt");
    const std::vector<std::uint32_t> verdict = screen_of(folder_ / "verdict.png");
    ASSERT_EQ(verdict.size(), 320u * 200u) << "no verdict screen from the runner";
    const auto [w, h] = x_.window_size(window);
    const std::vector<std::uint8_t> corner = x_.screenshot(window, w, h);
    ASSERT_FALSE(corner.empty());
    const std::uint32_t border =
        (std::uint32_t{corner[0]} << 16U) | (std::uint32_t{corner[1]} << 8U) | corner[2];
    expect_screen(window, verdict, border, "the verdict");

    press(window, "q");
    EXPECT_EQ(garvok->wait_exit(20s), 0) << garvok->standard_error();
    const std::string live = read_file(folder_ / fs::u8path(log));
    EXPECT_GT(last_time_of(live, "exit"), escape_at) << live;
    EXPECT_EQ(replay(record), live);
}

// A recording made on Linux, in the window, watched on Windows to its end: the same game to the
// same end, its log the one the recording gives garvok-replay.
TEST_F(WindowsWindow, WatchesALinuxRecordingToItsLog) {
    const fs::path recordings = fs::path(GARVOK_SOURCE_DIR) / "tests/programs/garvok/recordings";
    fs::copy_file(recordings / "window-crashes-verdict.script",
                  folder_ / fs::u8path(kFolder) / "window-crashes-verdict.script");
    const auto garvok = start(
        {"--watch", kFolder + "/window-crashes-verdict.script", "--log", "watched.log", "--mute"});
    EXPECT_EQ(garvok->wait_exit(60s), 0) << garvok->standard_error();
    EXPECT_EQ(read_file(folder_ / "watched.log"),
              read_file(recordings / "window-crashes-verdict.log"));
}

// Each way out and its status: ESC on the title (after --scale and Alt+Enter), the window closed
// (as a window manager asks), a bad option (one line and the hint), --terminal (one line: not on
// Windows).
TEST_F(WindowsWindow, EndsWithTheStatusOfEachWayOut) {
    {
        // At the scale asked for, then fullscreen with Alt+Enter: the title fills the screen.
        SCOPED_TRACE("ESC on the title");
        const auto garvok = start({"--scale", "2"});
        const std::uint64_t window = window_of(*garvok);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(x_.window_size(window), std::make_pair(640, 480));
        expect_screen(window, emulated_title(), kPcColours[0], "the title");
        press(window, "alt+Return");
        const auto give_up = Clock::now() + 20s;
        while (x_.window_size(window) != std::make_pair(1280, 1024) && Clock::now() < give_up) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(x_.window_size(window), std::make_pair(1280, 1024));
        expect_screen(window, emulated_title(), kPcColours[0], "the title in fullscreen");
        press(window, "Escape");
        EXPECT_EQ(garvok->wait_exit(20s), 0) << garvok->standard_error();
    }
    {
        SCOPED_TRACE("the window closed");
        const auto garvok = start({"--mute"});
        const std::uint64_t window = window_of(*garvok);
        ASSERT_NE(window, 0u);
        expect_screen(window, emulated_title(), kPcColours[0], "the title");
        ASSERT_TRUE(x_.request_close(window));
        EXPECT_EQ(garvok->wait_exit(20s), 0) << garvok->standard_error();
    }
    struct Refused {
        std::vector<std::string> arguments;
        std::string said;
    };
    const std::vector<Refused> refused = {
        {{"--bogus"},
         "garvok: unknown or ambiguous option '--bogus'\nTry 'garvok --help' for more "
         "information.\n"},
        {{"--terminal"}, "garvok: --terminal: the terminal host is not available on Windows\n"},
    };
    for (const Refused& refusal : refused) {
        SCOPED_TRACE(refusal.arguments[0]);
        const auto garvok = start(refusal.arguments);
        EXPECT_EQ(garvok->wait_exit(20s), 2);
        EXPECT_EQ(garvok->standard_error(), refusal.said);
    }
}

}  // namespace

}  // namespace garvok
