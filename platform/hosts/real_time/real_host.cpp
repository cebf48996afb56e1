#include "platform/hosts/real_time/real_host.h"

namespace garvok {

void RealHost::attach(Display& display) {
    display_ = &display;
    schedule_.mark_dirty();
    present_if_due();
}

void RealHost::start_program_time(Nanoseconds time_of_day, bool monochrome) {
    const MachineStart start =
        machine_start(watching_ ? &watching_->recording() : nullptr, time_of_day, monochrome);
    monochrome_ = start.monochrome;
    time_.start(start.time_of_day, start.monochrome);
}

void RealHost::wait(std::optional<Nanoseconds> deadline) {
    if (watching()) {
        wait_watched(deadline);
        return;
    }
    time_.begin_wait(deadline);
    sleep(deadline);
    time_.end_wait(clock_.now());
}

// While a recording drives, a wait ends at its next key, as the replay runner's does, and one
// that would pass its stop line ends the session there. The host also wakes when the status
// line moves on.
void RealHost::wait_watched(std::optional<Nanoseconds> deadline) {
    bool stops = false;
    const std::optional<Nanoseconds> target = watching_->wait_target(deadline, stops);
    update_watch_status();
    time_.begin_wait(target);
    sleep(watching_->wake_at(target, time_.now()));
    time_.end_wait(clock_.now());
    if (stops && time_.now() >= *target) {
        end_watching();
        time_.stop_at(*target);
    }
}

InputSink& RealHost::take_watched_keys(ProgramTime::TakenKeystrokes& keys,
                                       bool may_take_keystrokes) {
    if (!watching_) {
        return keys;
    }
    if (watching()) {
        keys.stamp_exactly();
        watching_->recording().deliver_keys(time_.now(), keys);
    }
    player_keys_.emplace(*watching_, keys, may_take_keystrokes);
    return *player_keys_;
}

bool RealHost::settle_watching() {
    if (!watching_) {
        return false;
    }
    if (watching_->take_pace_change()) {
        apply_pace();
    }
    if (watching_->take_hand_over()) {
        apply_pace();
        show_watch_status({});
    }
    update_watch_status();
    if (watching_->take_stop_request()) {
        end_watching();
        return true;
    }
    return false;
}

// Whatever is left of the program (restoring the text screen) runs at its own pace, never
// paused.
void RealHost::end_watching() {
    watching_->end();
    clock_.set_pace(1, false);
    pace_speaker(false, false);
    show_watch_status({});
}

// A pause stands at the program's time, not at the clock's later reading when the key is
// handled (a busy host takes it late): the speaker is paused first, since the clock then steps
// back to the program's time.
void RealHost::apply_pace() {
    const WatchPace& pace = watching_->pace();
    if (pace.paused()) {
        pace_speaker(pace.silent(), true);
        clock_.set_pace(pace.factor(), true, time_.now());
    } else {
        clock_.set_pace(pace.factor(), false);
        pace_speaker(pace.silent(), false);
    }
    if (pace.paused()) {
        // The last frame before the pause is shown, though the clock now stands before its turn.
        schedule_.show_at_once();
        present_if_due();
    }
}

void RealHost::update_watch_status() {
    if (watching() && watching_->status_changed(time_.now())) {
        show_watch_status(watching_->status(time_.now()));
    }
}

void RealHost::sound_queued(const Sound& sound) {
    play(sound);
    time_.sound_queued(sound);
}

void RealHost::sound_stopped(Cycles at) {
    stop_playing(at);
    time_.sound_stopped(at);
}

// What the game drew is shown by the wait that follows (sleep() presents first), once the frame
// is whole; see PresentSchedule.
void RealHost::screen_changed() {
    const Nanoseconds now = clock_.now();
    schedule_.drawn(now);
    if (schedule_.drawing_overdue(now)) {
        present_if_due();
    }
}

}  // namespace garvok
