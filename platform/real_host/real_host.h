#pragma once

#include <optional>

#include "platform/host.h"
#include "platform/real_host/host_clock.h"
#include "platform/real_host/present_schedule.h"
#include "platform/recording/program_time.h"
#include "platform/recording/session_observer.h"
#include "platform/screen/display.h"

namespace garvok {

// What every host on real time (the window, the terminal) does the same way, so that each keeps
// only its device: the host's clock, held until the game starts; the program's time, which moves
// only while the program waits and tells the session's observer; the schedule of showing a
// changed screen; and the speaker's sounds, played and told to the program's time. A host plays
// the sounds, sleeps and shows the screen on its own device.
class RealHost : public Host, public ScreenObserver {
public:
    // The display the host shows.
    void attach(const Display& display);

    Nanoseconds now() final { return time_.now(); }
    void wait(std::optional<Nanoseconds> deadline) final;
    void sound_queued(const Sound& sound) final;
    void sound_stopped(Cycles at) final;
    // The time of day at the start, to the microsecond, and the program's time since.
    Nanoseconds time_of_day() final { return time_.time_of_day(); }
    bool started_monochrome() final { return monochrome_; }

    // A change is shown once due; a host may show it later (the window, once a frame is whole).
    void screen_changed() override;

protected:
    // The observer, if any, is told the session in the program's time; it outlives the host.
    // A changed screen is shown at most once every present_interval.
    RealHost(SessionObserver* observer, Nanoseconds present_interval)
        : time_(observer), schedule_(present_interval) {}
    ~RealHost() override = default;
    RealHost(const RealHost&) = delete;
    RealHost& operator=(const RealHost&) = delete;

    // The program's time starts, once the device and the speaker are ready.
    void start_program_time(Nanoseconds time_of_day, bool monochrome);

    // Sleeps on the device until the deadline or an event (no deadline: until an event).
    virtual void sleep(std::optional<Nanoseconds> deadline) = 0;
    // Shows the screen if a change is due.
    virtual void present_if_due() = 0;
    // The speaker: a sound was queued; all sound was cut off at the given time.
    virtual void play(const Sound& sound) = 0;
    virtual void stop_playing(Cycles at) = 0;

    HostClock clock_{HostClock::Held{}};  // released when the game starts
    ProgramTime time_;
    PresentSchedule schedule_;
    const Display* display_ = nullptr;

private:
    bool monochrome_ = false;
};

}  // namespace garvok
