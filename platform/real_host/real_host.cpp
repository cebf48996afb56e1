/*
 * Passes waits, sounds and screen changes to the device's own methods, keeping the program's time
 * and the showing schedule in step.
 */
#include "platform/real_host/real_host.h"

namespace garvok {

void RealHost::attach(const Display& display) {
    display_ = &display;
    schedule_.mark_dirty();
    present_if_due();
}

void RealHost::start_program_time(Nanoseconds time_of_day, bool monochrome) {
    monochrome_ = monochrome;
    time_.start(time_of_day, monochrome);
}

void RealHost::wait(std::optional<Nanoseconds> deadline) {
    time_.begin_wait(deadline);
    sleep(deadline);
    // Takes the clock's reading, not the deadline, because an event can end the sleep early.
    time_.end_wait(clock_.now());
}

void RealHost::sound_queued(const Sound& sound) {
    play(sound);
    time_.sound_queued(sound);
}

void RealHost::sound_stopped(Cycles at) {
    stop_playing(at);
    time_.sound_stopped(at);
}

void RealHost::screen_changed() {
    schedule_.mark_dirty();
    present_if_due();
}

}  // namespace garvok
