#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/sdl/x_session.h"

namespace garvok {

// What the tests of garvok --watch in the real window share: the recordings this version made
// (tests/programs/garvok/recordings), what garvok-replay logs of them, and the window watching
// one under a virtual X server of the test's own, its title read and its keys typed with
// xdotool.

std::string read_text(const std::string& path);
// The path of one of the recordings, by its name.
std::string recording(const std::string& name);
// The window's recording that crashes, shows the verdict and ends by the key after it (6.8 s).
extern const std::string kCrashesRecording;
// What garvok-replay logs of a script (its standard output, kept in `out`).
std::string replay_log(const std::string& script, const std::string& out);

class WatchSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // garvok --watch on the recording, logging to base_ + ".log", with `more` arguments and
    // `environment` changes (NAME=VALUE, or NAME to remove) after the test's own: sound on
    // SDL's dummy driver unless they change SDL_AUDIODRIVER.
    std::unique_ptr<ChildProcess> start_watching(const std::vector<std::string>& more,
                                                 const std::string& recording = kCrashesRecording,
                                                 const std::vector<std::string>& environment = {});

    // The window watching the recording: its title says so, with the time and the speed.
    std::string watching_window();
    // The window's title, without its newline.
    std::string title_of(const std::string& window) const;
    // Waits up to `timeout` for the title to contain `part`, and returns the last title read.
    std::string title_once(const std::string& window, const std::string& part,
                           std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // Types keys into the window (xdotool key's names, with its sleeps between them).
    void type(const std::string& window, const std::string& keys) const;

    XServer x_;
    std::string base_;
};

// The whole seconds a status line shows of the recording's time ("Watching 0:03 / 0:06 at 2x"
// gives 3); -1 if it shows none.
int shown_seconds(const std::string& title);

}  // namespace garvok
