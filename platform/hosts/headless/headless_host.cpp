/*
 * Replays a script against a virtual clock that moves only in reach(), so a run depends on the
 * script and the program's calls, not on real time. A wait picks the nearest of its deadline, the
 * next scripted event and the next typed key, and reach() moves there, logging keys and writing
 * pictures on the way. poll_input() then hands over the keys, so a program has to alternate
 * waiting and polling to get on.
 */
#include "platform/hosts/headless/headless_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/machine/base/shown_text.h"
#include "platform/session/screen_files/screen_files.h"

namespace garvok {

namespace {

// Larger than any real time, so a missing deadline, event or key drops out of each std::min.
constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();

}  // namespace

HeadlessHost::HeadlessHost(const ReplayScript& script, ReplayLog* log)
    : script_(script), log_(log), sounds_(log) {}

void HeadlessHost::log(std::string_view text) {
    sounds_.log_started_by(clock_);
    if (log_ != nullptr) {
        log_->line(clock_, text);
    }
}

// Logged from a fixed buffer: replaying keys allocates nothing.
void HeadlessHost::log_event(std::string_view kind, std::string_view name) {
    // A long name is cut to fit: after "key " there is room for 508 bytes.
    std::array<char, 512> text{};
    const std::size_t name_length = std::min(name.size(), text.size() - kind.size());
    std::copy(kind.begin(), kind.end(), text.begin());
    std::copy_n(name.begin(), name_length, text.begin() + static_cast<std::ptrdiff_t>(kind.size()));
    log(std::string_view(text.data(), kind.size() + name_length));
}

void HeadlessHost::write_picture(const ReplayEvent& event) {
    if (display_ == nullptr) {
        return;
    }
    const std::string path(event.name);
    const std::error_code error = event.kind == ReplayEvent::Kind::Screen
                                      ? write_screen_png(*display_, path)
                                      : write_screen_dump(*display_, path);
    if (error) {
        throw ReplayScriptError{script_.source + ":" + std::to_string(event.line) +
                                ": cannot write " + shown_text(event.name) + ": " +
                                shown_reason(error.message())};
    }
}

// Moves the clock to `time`, handling every scripted event on the way at its own time: keys are
// logged and wait for the next poll, screens and dumps are written at once.
void HeadlessHost::reach(Nanoseconds time) {
    const auto& events = script_.events;
    while (reached_ < events.size() && events[reached_].at <= time) {
        const ReplayEvent& event = events[reached_];
        clock_ = std::max(clock_, event.at);
        // Counted before the picture is written, so an event whose write throws is not handled
        // twice.
        ++reached_;
        if (event.kind == ReplayEvent::Kind::Key) {
            log_event("key ", event.name);
        } else {
            write_picture(event);
            // Escaped as in every message, so that a control byte in a name never reaches the
            // reader's terminal.
            log_event(event.kind == ReplayEvent::Kind::Screen ? "screen " : "dump ",
                      escaped_text(event.name));
        }
    }
    clock_ = std::max(clock_, time);
    sounds_.log_started_by(clock_);
}

void HeadlessHost::type_at(Nanoseconds at, const Keystroke& key) {
    // The search skips delivered keys, and a key goes behind others of its time: with 10 and 20
    // pending, a new 10 lands between them.
    const auto later = std::upper_bound(
        typed_.begin() + static_cast<std::ptrdiff_t>(typed_delivered_), typed_.end(), at,
        [](Nanoseconds time, const TypedKey& typed) { return time < typed.at; });
    typed_.insert(later, TypedKey{at, key});
}

bool HeadlessHost::typed_key_due() const {
    return typed_delivered_ < typed_.size() && typed_[typed_delivered_].at <= clock_;
}

Nanoseconds HeadlessHost::next_typed_key() const {
    return typed_delivered_ < typed_.size() ? typed_[typed_delivered_].at : kNever;
}

void HeadlessHost::poll_input(InputSink& sink) {
    // Picks up events already due, such as those at time 0 before the first wait.
    reach(clock_);
    const auto& events = script_.events;
    for (; delivered_ < reached_; ++delivered_) {
        for (const Keystroke& key : events[delivered_].keys) {
            sink.key_down(key);
        }
    }
    while (typed_key_due()) {
        sink.key_down(typed_[typed_delivered_++].key);
    }
}

void HeadlessHost::wait(std::optional<Nanoseconds> deadline) {
    ++waits_;
    // Runs before the check for pending keys, so a key it types at the current time ends this wait
    // at once.
    if (on_wait) {
        on_wait();
    }
    if (delivered_ < reached_ || typed_key_due()) {
        return;  // a key is waiting to be polled
    }
    const auto& events = script_.events;
    const Nanoseconds next_event =
        std::min(reached_ < events.size() ? events[reached_].at : kNever, next_typed_key());
    const Nanoseconds target = std::min(deadline.value_or(kNever), next_event);
    // An event exactly at the stop time still runs: with stop 100 and a target of 150, the clock
    // goes to 100, handles what is due, then the run ends.
    if (target > script_.stop) {
        reach(script_.stop);
        log("stop");
        throw ReplayStopped{};
    }
    reach(target);
}

void HeadlessHost::sound_queued(const Sound& sound) {
    sounds_.queued(sound, clock_);
    if (on_sound) {
        on_sound(sound);
    }
}

// Sounds cut off before they started never play.
void HeadlessHost::sound_stopped(Cycles at) {
    sounds_.stopped(at);
}

}  // namespace garvok
