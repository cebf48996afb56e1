#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/host.h"

namespace garvok::test {

// Thrown when the program would wait for a key that is never going to come.
struct WaitForever {};

// A virtual machine for driving single game steps: a clock that moves only while the program
// waits, keys typed at once or at chosen times, and every queued sound recorded. Unlike the
// replay runner's host it lets a test type a key just before the frame that is to read it.
class TestHost final : public Host {
public:
    Nanoseconds now() override { return clock_; }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles /*at*/) override {}
    Nanoseconds time_of_day() override { return clock_; }
    bool started_monochrome() override { return false; }

    // The key goes down at the next poll.
    void type(const KeyDown& key) { type_at(clock_, key); }
    // The key goes down when the clock reaches `at`.
    void type_at(Nanoseconds at, const KeyDown& key);

    std::vector<Sound> sounds;
    // Called after a sound is recorded, while the program is inside play_tone.
    std::function<void(const Sound&)> on_sound;
    // Called at every wait, before the clock moves.
    std::function<void()> on_wait;

private:
    struct TimedKey {
        Nanoseconds at;
        KeyDown key;
    };
    bool key_due() const;

    Nanoseconds clock_ = 0;
    std::vector<TimedKey> keys_;  // in time order; the first `delivered_` have gone down
    std::size_t delivered_ = 0;
};

inline constexpr KeyDown kSpace{KeyDown::Kind::Character, ' '};
inline constexpr KeyDown kEscape{KeyDown::Kind::Character, 27};
inline constexpr KeyDown kLetterA{KeyDown::Kind::Character, 'a'};
inline constexpr KeyDown kRightArrow{KeyDown::Kind::Extended, 77};

}  // namespace garvok::test
