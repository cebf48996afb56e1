#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine/error.h"
#include "platform/machine/host.h"
#include "platform/machine/screen/display.h"
#include "platform/machine/screen/screen_host.h"
#include "platform/session/script/replay_log.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

// Thrown when the script's stop time is reached before the program has ended.
using ReplayStopped = SessionStopped;

// The headless machine: a virtual clock that starts at 0 and moves only while the program
// waits, keys from a script, screens and dumps written at scripted times. A wait jumps the clock
// straight to its deadline or the next scripted event, so replays run far faster than real time
// and the title's key loop never spins.
class HeadlessHost final : public ScreenHost {
public:
    explicit HeadlessHost(const ReplayScript& script, ReplayLog* log = nullptr);

    // The display whose screens and dumps the script asks for: looked at only then.
    ScreenObserver* screen_observer() override { return nullptr; }
    void attach(Display& display) override { display_ = &display; }

    Nanoseconds now() override { return clock_; }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles at) override;
    Nanoseconds time_of_day() override { return script_.clock + clock_; }
    bool started_monochrome() override { return script_.monochrome; }

    // Logs a line at the current virtual time, after any sound that has started by then.
    void log(std::string_view text);

    std::size_t waits() const { return waits_; }

    // Keys typed by a test driving single steps, besides the script's: `type` puts the key down
    // at the next poll, even just before the frame that is to read it; `type_at` when the clock
    // reaches `at`. They are not logged.
    void type(const Keystroke& key) { type_at(clock_, key); }
    void type_at(Nanoseconds at, const Keystroke& key);

    // Called for every sound as it is queued, while the program is inside play_tone.
    std::function<void(const Sound&)> on_sound;
    // Called at every wait, before the clock moves.
    std::function<void()> on_wait;

private:
    void reach(Nanoseconds time);
    void log_event(std::string_view kind, std::string_view name);
    void write_picture(const ReplayEvent& event);
    bool typed_key_due() const;
    Nanoseconds next_typed_key() const;

    const ReplayScript script_;  // its own copy, made before the program starts
    ReplayLog* log_;
    const Display* display_ = nullptr;
    Nanoseconds clock_ = 0;
    std::size_t reached_ = 0;    // events the clock has reached
    std::size_t delivered_ = 0;  // of those, the ones whose keys went to the program
    std::size_t waits_ = 0;
    struct TypedKey {
        Nanoseconds at;
        Keystroke key;
    };
    std::vector<TypedKey> typed_;  // in time order; the first `typed_delivered_` went down
    std::size_t typed_delivered_ = 0;
    SoundLog sounds_;
};

}  // namespace garvok
