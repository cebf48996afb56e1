/*
 * Drives one garvok process watching a recording on the fixture's X server and gathers what it
 * shows and logs. SetUp picks a path prefix that the log, recording and replay files share, and
 * TearDown deletes them. In between a test starts the process, polls until its window turns up,
 * then passes that window id to the calls that read titles and type keys. Waiting is done by
 * polling against a deadline, so a timeout comes back as an empty or last-read string for the test
 * to judge.
 */
#include "tests/sdl/watch_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace garvok {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string recording(const std::string& name) {
    return std::string(GARVOK_SOURCE_DIR) + "/tests/programs/garvok/recordings/" + name + ".script";
}

// Built during static initialisation, so another file's namespace-scope initialiser may bind a
// reference to it but must not read its value.
const std::string kCrashesRecording = recording("window-crashes-verdict");

std::string replay_log(const std::string& script, const std::string& out) {
    const std::string command =
        std::string("'") + GARVOK_REPLAY + "' '" + script + "' > '" + out + "'";
    // Only a failure to run the command at all gives -1; the runner's own exit status is not
    // judged here, so callers compare the text.
    EXPECT_NE(std::system(command.c_str()), -1);
    return read_text(out);
}

void WatchSession::SetUp() {
    ASSERT_FALSE(x_.display().empty()) << "could not start Xvfb (package xvfb)";
    // The process id keeps test programs running side by side out of each other's files.
    base_ = testing::TempDir() + "garvok-watch-" + std::to_string(getpid());
}

void WatchSession::TearDown() {
    for (const char* suffix : {".log", ".script", ".replay", ".watched", ".raw"}) {
        std::remove((base_ + suffix).c_str());
    }
}

std::unique_ptr<ChildProcess> WatchSession::start_watching(
    const std::vector<std::string>& more, const std::string& recording,
    const std::vector<std::string>& environment) {
    std::vector<std::string> arguments = {"--scale", "1",     "--watch",
                                          recording, "--log", base_ + ".log"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::vector<std::string> changes = {"DISPLAY=" + x_.display(), "WAYLAND_DISPLAY",
                                        "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    changes.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    // A variable set twice would be read as its first setting: the test's own give way.
    for (const std::string& change : environment) {
        const std::string name = change.substr(0, change.find('='));
        // Names are compared up to the '=', or whole where there is none, so SDL_AUDIODRIVER=disk
        // displaces SDL_AUDIODRIVER=dummy.
        std::erase_if(changes,
                      [&](const std::string& own) { return own.substr(0, own.find('=')) == name; });
        changes.push_back(change);
    }
    return std::make_unique<ChildProcess>(GARVOK_EXECUTABLE, arguments, changes);
}

std::string WatchSession::watching_window() {
    const auto give_up = Clock::now() + 15s;
    while (Clock::now() < give_up) {
        std::string found = x_.run("xdotool search --name '^Watching ' 2>/dev/null");
        // The search prints one window id per line; the first is kept.
        found = found.substr(0, found.find('\n'));
        if (!found.empty()) {
            return found;
        }
        std::this_thread::sleep_for(20ms);
    }
    return {};
}

std::string WatchSession::title_of(const std::string& window) const {
    std::string title = x_.run("xdotool getwindowname " + window + " 2>/dev/null");
    if (!title.empty() && title.back() == '\n') {
        title.pop_back();
    }
    return title;
}

std::string WatchSession::title_once(const std::string& window, const std::string& part,
                                     std::chrono::milliseconds timeout) const {
    const auto give_up = Clock::now() + timeout;
    std::string title = title_of(window);
    while (title.find(part) == std::string::npos && Clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
        title = title_of(window);
    }
    return title;
}

void WatchSession::type(const std::string& window, const std::string& keys) const {
    // The keys stay unquoted so that the shell splits them, letting "Right sleep 0.05 key Right"
    // chain further xdotool commands.
    x_.run("xdotool windowfocus " + window + " key " + keys);
}

int shown_seconds(const std::string& title) {
    const std::string::size_type at = title.find("Watching ");
    if (at == std::string::npos) {
        return -1;
    }
    int minutes = 0;
    int seconds = 0;
    if (std::sscanf(title.c_str() + at, "Watching %d:%d", &minutes, &seconds) != 2) {
        return -1;
    }
    return minutes * 60 + seconds;
}

}  // namespace garvok
