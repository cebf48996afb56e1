/*
 * Keeps a session's clock and tells an optional observer the start, keys, sounds and stop in its
 * time. begin_wait() notes where a wait starts; end_wait() moves the clock and makes keys due.
 * take_keystrokes() clears that and returns an object that passes each key straight to the program
 * but buffers it for the observer until poll_ended(). Both ways of stopping tell the observer
 * before they throw QuitRequest.
 */
#include "platform/session/recording/program_time.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/machine/error.h"

namespace garvok {

Nanoseconds local_time_of_day() {
    using std::chrono::system_clock;
    // One reading gives both the second and its fraction; two could fall either side of a second's
    // change and disagree.
    const system_clock::time_point now = system_clock::now();
    const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(now);
    const std::time_t seconds = system_clock::to_time_t(whole_seconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    // A leap second (tm_sec 60) counts as second 59, as the PC clock has no second 60.
    const std::int64_t since_midnight =
        (std::int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    const Nanoseconds part =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - whole_seconds).count();
    return since_midnight * kNanosecondsPerSecond + part;
}

void ProgramTime::start(Nanoseconds time_of_day, bool monochrome) {
    time_of_day_at_start_ = whole_microseconds(time_of_day);
    if (observer_ != nullptr) {
        observer_->session_started(time_of_day_at_start_, monochrome);
    }
}

void ProgramTime::begin_wait(std::optional<Nanoseconds> deadline) {
    wait_began_ = now_;
    wait_deadline_ = deadline;
}

void ProgramTime::end_wait(Nanoseconds reached) {
    keys_due_ = true;
    now_ = time_after_wait(now_, wait_deadline_, reached);
}

bool ProgramTime::may_take_keystrokes() const {
    // After a wait begun at 1500 ns, a time of 2900 rounds down to 2000, short of 2500, so keys
    // must wait; 3000 passes.
    return whole_microseconds(now_) >= wait_began_ + kNanosecondsPerMicrosecond;
}

ProgramTime::TakenKeystrokes ProgramTime::take_keystrokes(InputSink& program) {
    keys_due_ = false;
    return TakenKeystrokes(*this, program);
}

ProgramTime::TakenKeystrokes::TakenKeystrokes(ProgramTime& time, InputSink& program)
    : time_(time), program_(program), at_(whole_microseconds(time.now_)) {}

void ProgramTime::TakenKeystrokes::key_down(const Keystroke& key) {
    program_.key_down(key);
    taken_ = true;
    if (time_.observer_ == nullptr) {
        return;
    }
    // A seventeenth key first sends the sixteen held ones on, which keeps their order and the
    // array within bounds.
    if (count_ == kHeldBack) {
        report();
    }
    keys_[count_++] = key;
}

void ProgramTime::TakenKeystrokes::report() {
    for (std::size_t i = 0; i < count_; ++i) {
        time_.observer_->key_taken(at_, keys_[i]);
    }
    count_ = 0;
}

void ProgramTime::TakenKeystrokes::poll_ended() {
    report();
    if (taken_) {
        // A clock at 5700 ns goes back to the stamp 5000; with no key taken it stays at 5700.
        time_.now_ = at_;
    }
}

void ProgramTime::stop() {
    if (observer_ != nullptr) {
        // A replay stops at the first wait that would pass the stop time: this one, if the stop
        // lies before its deadline.
        const Nanoseconds stamp = whole_microseconds(now_);
        const bool at_deadline = wait_deadline_ && stamp >= *wait_deadline_;
        // With a deadline of 2000000 ns reached exactly, the observer is told 1999000.
        observer_->session_stopped(at_deadline ? stamp - kNanosecondsPerMicrosecond : stamp);
    }
    throw QuitRequest{};
}

void ProgramTime::stop_at(Nanoseconds at) {
    // The clock never goes back here, yet the observer is told `at` itself even if the clock was
    // past it.
    now_ = std::max(now_, at);
    if (observer_ != nullptr) {
        observer_->session_stopped(at);
    }
    throw QuitRequest{};
}

void ProgramTime::sound_queued(const Sound& sound) {
    if (observer_ != nullptr) {
        observer_->sound_queued(now_, sound);
    }
}

void ProgramTime::sound_stopped(Cycles at) {
    if (observer_ != nullptr) {
        observer_->sound_stopped(now_, at);
    }
}

}  // namespace garvok
