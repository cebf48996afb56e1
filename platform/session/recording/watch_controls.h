#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/machine/base/timing.h"
#include "platform/machine/keyboard/keystroke.h"

namespace garvok {

// What the player's key asks of a recording being watched: ESC stops watching, space pauses and
// resumes, the right arrow doubles the speed and the left arrow halves it, Enter takes over.
// Every other key does nothing: while a recording drives the game, the player's keys never
// reach it.
enum class WatchRequest { None, Stop, Pause, Faster, Slower, TakeOver };
WatchRequest watch_request(const Keystroke& key);

// How a recording is being watched: its speed, 1x to 8x by doubling, and whether it is paused.
// A host runs the program's time `factor()` times as fast as its clock, stands it still while
// paused, and is silent above 1x.
class WatchPace {
public:
    static constexpr int kFastest = 8;

    int factor() const { return factor_; }
    bool paused() const { return paused_; }
    bool silent() const { return factor_ > 1; }

    // Each returns whether the pace changed.
    bool faster();
    bool slower();
    void toggle_pause() { paused_ = !paused_; }

private:
    int factor_ = 1;
    bool paused_ = false;
};

// The line that says a recording is playing, its time and length and its pace, for the window's
// title and the terminal: "Watching 1:05 / 3:20 at 2x", "Watching 1:05 / 3:20, paused". Written
// into a fixed buffer, so that showing it allocates nothing.
class WatchStatus {
public:
    std::string_view write(Nanoseconds now, Nanoseconds length, const WatchPace& pace);

private:
    std::array<char, 64> text_{};
};

// A time as minutes and seconds, "m:ss" (hours as more minutes), rounded down.
std::size_t write_minutes_seconds(Nanoseconds time, char* out, std::size_t size);

}  // namespace garvok
