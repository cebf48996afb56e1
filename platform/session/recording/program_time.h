#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/machine/base/timing.h"
#include "platform/machine/host.h"
#include "platform/session/recording/session_observer.h"

namespace garvok {

inline constexpr Nanoseconds kNanosecondsPerMicrosecond = 1000;

// Nanoseconds to the whole microsecond at or before them.
constexpr Nanoseconds whole_microseconds(Nanoseconds ns) {
    return ns / kNanosecondsPerMicrosecond * kNanosecondsPerMicrosecond;
}

// Nanoseconds since local midnight, now, from the system's clock and time zone.
Nanoseconds local_time_of_day();

// The program's time in a host on real time (the window, the terminal, the page): the time the
// game reads, kept so that a session is a function of its start's time of day and its stamped
// keys, and a recording of them (a SessionObserver) replays exactly in the replay runner.
//
// The program's time moves only while the program waits, as the replay runner's virtual clock
// does: a wait ends at its deadline even when the host wakes a little late, and the work between
// waits takes no time. Keys are taken once after each wait, stamped with the program's time to
// the whole microsecond, and only once that stamp lies at least a microsecond after the time at
// which the wait began (a replay delivers a key at the first poll that has reached its time,
// which must be the poll after this wait, not the one before it). A host uses it so:
//
//   start(time of day)                  once, when the game is about to begin
//   now(), time_of_day()                what Host::now() and Host::time_of_day() return
//   wait(deadline):
//     begin_wait(deadline); sleep on the host's clock; end_wait(host clock now)
//   poll_input(sink):
//     if keys_due():
//       TakenKeystrokes keys = take_keystrokes(sink)
//       if may_take_keystrokes(): hand the poll's keys to `keys`, else leave them queued
//       if the poll ends the session: stop()          (throws QuitRequest)
//       keys.poll_ended()
//   sound_queued(sound), sound_stopped(at)  beside the host's own speaker
//
// While a host holds its clock (the game's time standing still), it drops its keys rather than
// handing them over; the program's time does not move then either, as the host's clock does not.
class ProgramTime {
public:
    // The observer, if any, is told the session in the program's time; it outlives this.
    explicit ProgramTime(SessionObserver* observer = nullptr) : observer_(observer) {}

    // The game is about to start at program time 0, at this time of day (taken to the whole
    // microsecond, so that a recording's clock line is the very time the game reads), on a
    // machine that starts on a monochrome display or not.
    void start(Nanoseconds time_of_day, bool monochrome);

    Nanoseconds now() const { return now_; }
    Nanoseconds time_of_day() const { return time_of_day_at_start_ + now_; }

    // The program waits until the deadline (none: until a key). A host calls end_wait once it
    // has slept, with its clock's reading then: the program's time moves to the deadline, or to
    // the clock if it woke earlier, and never back.
    void begin_wait(std::optional<Nanoseconds> deadline);
    void end_wait(Nanoseconds reached);

    // Whether a wait has ended since the keys were last taken: the host polls its events once
    // after each wait, and not again until the next.
    bool keys_due() const { return keys_due_; }
    // Whether this poll may take keystrokes: the program's time has passed, by a whole
    // microsecond, the time at which the last wait began. Until then the host leaves its keys
    // queued; the next wait ends at once, and the poll after it takes them.
    bool may_take_keystrokes() const;

    // Hands the keystrokes of one poll to the program and, once the poll has not ended the
    // session, to the observer, all stamped with one time.
    class TakenKeystrokes final : public InputSink {
    public:
        void key_down(const Keystroke& key) override;
        // The poll is over and did not end the session: the observer is told the keystrokes, and
        // if any was taken the program goes on from their stamp, as a replay of them does.
        void poll_ended();
        // The keystrokes of this poll are a script's, due at the program's time as it is: they are
        // stamped with it exactly, as the replay runner delivers them, even where a hand-written
        // script's time lies between two microseconds.
        void stamp_exactly() { at_ = time_.now_; }

    private:
        friend class ProgramTime;
        TakenKeystrokes(ProgramTime& time, InputSink& program);
        void report();

        static constexpr std::size_t kHeldBack = 16;
        ProgramTime& time_;
        InputSink& program_;
        Nanoseconds at_;
        std::array<Keystroke, kHeldBack> keys_{};
        std::size_t count_ = 0;
        bool taken_ = false;
    };
    // Begins the poll that takes the keys (and no more until the next wait ends).
    TakenKeystrokes take_keystrokes(InputSink& program);

    // The session ends here (the window closed, a signal): the observer is told the stop's time,
    // where a replay stopped there ends the same way, and QuitRequest is thrown.
    [[noreturn]] void stop();
    // A wait reached the stop line of a recording being watched: the program's time moves to
    // it, and the session ends there exactly as its replay does, the observer told that very
    // time.
    [[noreturn]] void stop_at(Nanoseconds at);

    // The tone timeline, told to the observer at the program's time.
    void sound_queued(const Sound& sound);
    void sound_stopped(Cycles at);

private:
    SessionObserver* observer_;
    Nanoseconds time_of_day_at_start_ = 0;
    Nanoseconds now_ = 0;
    // The program time when the last wait began, and that wait's deadline: a key taken after it
    // must be stamped later than the first, or a replay would deliver it a poll too early.
    Nanoseconds wait_began_ = -kNanosecondsPerMicrosecond;
    std::optional<Nanoseconds> wait_deadline_;
    bool keys_due_ = true;  // a wait has ended since keys were last taken
};

}  // namespace garvok
