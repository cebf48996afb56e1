#include "platform/session/recording/program_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine/error.h"

namespace garvok {

namespace {

constexpr Nanoseconds us(double microseconds) {
    return static_cast<Nanoseconds>(microseconds * 1000.0);
}

constexpr Keystroke kSpace = Keystroke::character(' ');

// What an observer is told, in order.
struct Told {
    enum Kind { Started, Key, Queued, Stopped, SessionStopped } kind;
    Nanoseconds at;
    std::uint8_t code = 0;
    bool operator==(const Told&) const = default;
};

class Watcher final : public SessionObserver {
public:
    void session_started(Nanoseconds time_of_day, bool /*monochrome*/) override {
        told.push_back({Told::Started, time_of_day});
    }
    void key_taken(Nanoseconds at, const Keystroke& key) override {
        told.push_back({Told::Key, at, key.code});
    }
    void sound_queued(Nanoseconds now, const Sound&) override {
        told.push_back({Told::Queued, now});
    }
    void sound_stopped(Nanoseconds now, Cycles) override { told.push_back({Told::Stopped, now}); }
    void session_stopped(Nanoseconds at) override { told.push_back({Told::SessionStopped, at}); }

    std::vector<Told> told;
};

class Program final : public InputSink {
public:
    void key_down(const Keystroke& key) override { keys.push_back(key.code); }
    std::vector<std::uint8_t> keys;
};

// One wait as a host makes it: begun at the program's time, ended with the host's clock at
// `reached` (the fake clock of these tests: nothing sleeps).
void wait(ProgramTime& time, std::optional<Nanoseconds> deadline, Nanoseconds reached) {
    time.begin_wait(deadline);
    time.end_wait(reached);
}

// A poll that finds nothing, as the first after a wait.
void poll_nothing(ProgramTime& time, Program& program) {
    ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
    keys.poll_ended();
}

struct WaitCase {
    const char* name;
    Nanoseconds before;
    std::optional<Nanoseconds> deadline;
    Nanoseconds reached;
    Nanoseconds after;
};

const WaitCase kWaits[] = {
    {"a wait woken late ends at its deadline", us(1000), us(5000), us(5170), us(5000)},
    {"a wait woken early ends where the clock is", us(1000), us(5000), us(3200.5), us(3200.5)},
    {"a wait for a key ends where the clock is", us(1000), std::nullopt, us(9000.3), us(9000.3)},
    {"a deadline already past leaves the time as it is", us(1000), us(700), us(1500), us(1000)},
    {"a clock behind the program's time never takes it back", us(1000), us(5000), us(800),
     us(1000)},
};

TEST(ProgramTime, MovesOnlyInWaitsAndAWaitEndsAtItsDeadline) {
    for (const WaitCase& c : kWaits) {
        ProgramTime time;
        Program program;
        wait(time, std::nullopt, c.before);
        poll_nothing(time, program);
        EXPECT_EQ(time.now(), c.before) << c.name;
        wait(time, c.deadline, c.reached);
        EXPECT_EQ(time.now(), c.after) << c.name;
    }
}

TEST(ProgramTime, TheTimeOfDayIsTheStartsToTheMicrosecondPlusTheProgramsTime) {
    Watcher watcher;
    ProgramTime time(&watcher);
    time.start(us(36'000'000'123.456), false);
    wait(time, us(250'000), us(260'000));
    EXPECT_EQ(watcher.told, (std::vector<Told>{{Told::Started, us(36'000'000'123)}}));
    EXPECT_EQ(time.time_of_day(), us(36'000'000'123) + us(250'000));
}

struct KeyCase {
    const char* name;
    Nanoseconds wait_began;  // the program's time when the wait began
    std::optional<Nanoseconds> deadline;
    Nanoseconds reached;  // the host's clock when it woke
    bool taken;           // whether the poll after this wait takes the key
    Nanoseconds stamp;    // the key's stamp when taken, and the program's time after it
};

const KeyCase kKeys[] = {
    {"a key after a whole wait is stamped at its end", us(1000), us(5000), us(6000), true,
     us(5000)},
    {"a stamp is the microsecond at or before the wait's end", us(1000), std::nullopt, us(5000.9),
     true, us(5000)},
    {"a key a microsecond after the wait began is taken", us(1000), std::nullopt, us(1001.3), true,
     us(1001)},
    {"a key in the microsecond the wait began waits for the next poll", us(1000), std::nullopt,
     us(1000.999), false, 0},
    {"a wait begun within a microsecond needs a whole one more", us(1000.4), std::nullopt,
     us(1001.2), false, 0},
    {"a wait begun within a microsecond, a whole one later", us(1000.4), std::nullopt, us(1002.1),
     true, us(1002)},
    {"a short deadline holds the key back too", us(1000), us(1000.5), us(1400), false, 0},
};

TEST(ProgramTime, KeysAreTakenOnceAfterAWaitStampedAWholeMicrosecondAfterItBegan) {
    for (const KeyCase& c : kKeys) {
        Watcher watcher;
        ProgramTime time(&watcher);
        Program program;
        wait(time, std::nullopt, c.wait_began);
        poll_nothing(time, program);
        EXPECT_FALSE(time.keys_due()) << c.name;
        wait(time, c.deadline, c.reached);
        const Nanoseconds ended = time.now();
        ASSERT_TRUE(time.keys_due()) << c.name;
        EXPECT_EQ(time.may_take_keystrokes(), c.taken) << c.name;
        {
            ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
            if (time.may_take_keystrokes()) {
                keys.key_down(kSpace);
            }
            keys.poll_ended();
        }
        EXPECT_FALSE(time.keys_due()) << c.name;
        if (c.taken) {
            EXPECT_EQ(program.keys, std::vector<std::uint8_t>{' '}) << c.name;
            EXPECT_EQ(watcher.told, (std::vector<Told>{{Told::Key, c.stamp, ' '}})) << c.name;
            EXPECT_EQ(time.now(), c.stamp) << c.name;
        } else {
            EXPECT_TRUE(program.keys.empty()) << c.name;
            EXPECT_TRUE(watcher.told.empty()) << c.name;
            EXPECT_EQ(time.now(), ended) << c.name;
        }
    }
}

// A watched script's key is due at the very time the wait ended, which a hand-written script may
// put between two microseconds: stamped with it exactly, the program's time never goes back.
TEST(ProgramTime, AScriptsKeysAreStampedExactlyAtTheirTime) {
    Watcher watcher;
    ProgramTime time(&watcher);
    Program program;
    wait(time, us(100'000.5), us(100'010));
    ASSERT_EQ(time.now(), us(100'000.5));
    {
        ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
        keys.stamp_exactly();
        keys.key_down(kSpace);
        keys.poll_ended();
    }
    EXPECT_EQ(time.now(), us(100'000.5));
    EXPECT_EQ(watcher.told, (std::vector<Told>{{Told::Key, us(100'000.5), ' '}}));
}

// A key held back is taken by the poll after the next wait, which the key ends early.
TEST(ProgramTime, AKeyHeldBackIsTakenAfterTheNextWait) {
    Watcher watcher;
    ProgramTime time(&watcher);
    Program program;
    wait(time, std::nullopt, us(1000));
    poll_nothing(time, program);
    wait(time, std::nullopt, us(1000.5));
    ASSERT_FALSE(time.may_take_keystrokes());
    poll_nothing(time, program);
    wait(time, us(4000), us(2003.7));
    ASSERT_TRUE(time.may_take_keystrokes());
    ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
    keys.key_down(kSpace);
    keys.poll_ended();
    EXPECT_EQ(watcher.told, (std::vector<Told>{{Told::Key, us(2003), ' '}}));
    EXPECT_EQ(time.now(), us(2003));
    EXPECT_EQ(program.keys, std::vector<std::uint8_t>{' '});
}

// Every key of one poll is told with the one stamp, in order, however many there are.
TEST(ProgramTime, ThePollsKeysAreToldInOrderWithOneStamp) {
    Watcher watcher;
    ProgramTime time(&watcher);
    Program program;
    wait(time, std::nullopt, us(3000.2));
    ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
    std::vector<Told> expected;
    for (std::uint8_t code = 'a'; code <= 'z'; ++code) {
        keys.key_down(Keystroke::character(code));
        expected.push_back({Told::Key, us(3000), code});
    }
    keys.poll_ended();
    EXPECT_EQ(watcher.told, expected);
    EXPECT_EQ(program.keys.size(), 26u);
}

struct StopCase {
    const char* name;
    std::optional<Nanoseconds> deadline;
    Nanoseconds reached;
    Nanoseconds stamp;
};

// A replay stops at the first wait that would pass its stop time, so a stop at a wait's deadline
// is stamped a microsecond before it, and one before the deadline at its own time.
const StopCase kStops[] = {
    {"at the deadline", us(5000), us(5400), us(4999)},
    {"before the deadline", us(5000), us(4200.7), us(4200)},
    {"waiting for a key", std::nullopt, us(4200.7), us(4200)},
    {"at a deadline within a microsecond", us(5000.5), us(5400), us(5000)},
};

TEST(ProgramTime, TheStopIsStampedWhereAReplayStopsTheSameWay) {
    for (const StopCase& c : kStops) {
        Watcher watcher;
        ProgramTime time(&watcher);
        Program program;
        wait(time, std::nullopt, us(1000));
        poll_nothing(time, program);
        wait(time, c.deadline, c.reached);
        ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
        keys.key_down(kSpace);
        EXPECT_THROW(time.stop(), QuitRequest) << c.name;
        // The poll's keys are never told: the session ended before the program acted on them.
        EXPECT_EQ(watcher.told, (std::vector<Told>{{Told::SessionStopped, c.stamp}})) << c.name;
    }
}

TEST(ProgramTime, WithoutAnObserverItStillKeepsTheTimeAndStops) {
    ProgramTime time;
    Program program;
    time.start(us(5), false);
    wait(time, us(2000), us(2500));
    ProgramTime::TakenKeystrokes keys = time.take_keystrokes(program);
    keys.key_down(kSpace);
    keys.poll_ended();
    time.sound_queued(Sound{});
    EXPECT_EQ(time.now(), us(2000));
    EXPECT_EQ(program.keys, std::vector<std::uint8_t>{' '});
    EXPECT_THROW(time.stop(), QuitRequest);
}

TEST(ProgramTime, TheSoundIsToldAtTheProgramsTime) {
    Watcher watcher;
    ProgramTime time(&watcher);
    wait(time, us(2000), us(2500));
    time.sound_queued(Sound{0, 1000, 200, false});
    wait(time, us(7000), us(6000.5));
    time.sound_stopped(55);
    EXPECT_EQ(watcher.told,
              (std::vector<Told>{{Told::Queued, us(2000)}, {Told::Stopped, us(6000.5)}}));
}

}  // namespace

}  // namespace garvok
