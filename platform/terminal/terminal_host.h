#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/host.h"
#include "platform/sdl/audio_output.h"
#include "platform/sdl/host_clock.h"
#include "platform/sdl/present_schedule.h"
#include "platform/sdl/session_observer.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_picture.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"

namespace garvok {

// How the machine in the terminal is set up; none of it changes what the game does.
struct TerminalHostOptions {
    bool mute = false;                    // no audio device at all; the same pace
    bool monochrome = false;              // the machine starts on a monochrome display
    SessionObserver* observer = nullptr;  // told the session as the program sees it
};

// The machine in the terminal it was started from: the emulated screen drawn in the terminal's
// cells, the keys read from its bytes, the speaker on the local audio device (none in a remote
// session, so that a server's speaker stays quiet), and the host's clocks. SIGINT, SIGTERM and
// SIGHUP, and the terminal going away, ask the program to end (QuitRequest from poll_input).
//
// The program's time moves as in the window: only while the program waits, a wait ending at its
// deadline, keys taken once after a wait and stamped with a whole microsecond. It stands still
// while the terminal is too small to show the game and while the program is stopped (SIGTSTP).
class TerminalHost final : public Host, public ScreenObserver {
public:
    // Presentation's pace: at most one frame of bytes per refresh of a 60 Hz display.
    static constexpr Nanoseconds kFrameInterval = kNanosecondsPerSecond / 60;

    // Takes the terminal on standard input and output. Throws TerminalError, with the line to
    // show, when it cannot play there.
    explicit TerminalHost(const TerminalHostOptions& options = {});
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void attach(const Display& display);

    // What to tell the player once the terminal is given back (why there is no sound); empty
    // when nothing.
    const std::string& notice() const { return notice_; }

    Nanoseconds now() override { return program_time_; }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles at) override;
    Nanoseconds time_of_day() override { return time_of_day_at_start_ + program_time_; }
    bool started_monochrome() override { return monochrome_; }

    void screen_changed() override;

private:
    // Hands one poll's keys to the program and then, unless the poll ends the session, to the
    // observer, all stamped with one time.
    class TakenKeys final : public InputSink {
    public:
        TakenKeys(InputSink& program, SessionObserver* observer, Nanoseconds at)
            : program_(program), observer_(observer), at_(at) {}
        void key_down(const KeyDown& key) override;
        bool report();

    private:
        static constexpr std::size_t kHeldBack = 64;
        InputSink& program_;
        SessionObserver* observer_;
        Nanoseconds at_;
        std::array<KeyDown, kHeldBack> keys_{};
        std::size_t count_ = 0;
        bool taken_ = false;
    };

    // Keys that go nowhere: typed while the game's time stands still.
    class IgnoredKeys final : public InputSink {
    public:
        void key_down(const KeyDown&) override {}
    };

    void handle_signals();
    void stop_for_the_shell();
    void fit_to_terminal();
    void update_hold();
    void take_input(InputSink& sink);
    bool read_terminal(InputSink& sink);
    bool may_take_keys() const;
    [[noreturn]] void stop_session();
    void sleep(std::optional<Nanoseconds> deadline);
    void sleep_until_event(std::optional<Nanoseconds> until);
    void present_if_due();
    void present();

    ColourDepth depth_;
    bool monochrome_;
    SessionObserver* observer_;
    HostClock clock_{HostClock::Held{}};  // released when the game starts
    AudioOutput audio_;
    TerminalSignals signals_;
    TerminalSession session_;
    TerminalPicture picture_;
    TerminalKeys keys_;
    PresentSchedule schedule_{kFrameInterval};
    const Display* display_ = nullptr;
    std::array<std::uint8_t, 4096> input_{};
    bool quit_ = false;
    bool too_small_ = false;
    std::string notice_;
    Nanoseconds time_of_day_at_start_ = 0;
    Nanoseconds program_time_ = 0;
    Nanoseconds wait_began_ = -1000;
    std::optional<Nanoseconds> wait_deadline_;
    bool events_due_ = true;
    IgnoredKeys ignored_keys_;
};

}  // namespace garvok
