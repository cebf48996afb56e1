#include "platform/machine/console.h"

#include <optional>

#include "platform/machine/base/rounding.h"
#include "platform/machine/error.h"

namespace garvok {

namespace {

constexpr std::int32_t kLongestTimedSleep = 131071;

}  // namespace

Console::Console(Host& host) : host_(host) {
    const Cycles now = ns_to_cycles_floor(host_.now());
    time_of_day_at_origin_ = ns_to_cycles_floor(host_.time_of_day()) - now;
}

Cycles Console::now_cycles() {
    return ns_to_cycles_floor(host_.now());
}

void Console::key_down(const Keystroke& key) {
    key_went_down_ = true;
    switch (key.kind) {
        case Keystroke::Kind::Character: type_ahead_.push(KeyText::character(key.code)); break;
        case Keystroke::Kind::Extended: type_ahead_.push(KeyText::extended(key.code)); break;
        case Keystroke::Kind::Break: type_ahead_.push(KeyText()); break;
        case Keystroke::Kind::Modifier: break;
    }
}

void Console::pump_input() {
    host_.poll_input(*this);
}

void Console::wait_until(Cycles deadline) {
    for (;;) {
        pump_input();
        if (now_cycles() >= deadline) {
            return;
        }
        host_.wait(cycles_to_ns_ceil(deadline));
    }
}

// What is queued may keep at most one period; waking late by less than a period therefore
// never shifts the timeline, and the long-run pace stays exact.
void Console::wait_for_queue_to_drain_to_one_period() {
    wait_until(timeline_.end() - kPeriodCycles);
}

void Console::play_tone(int frequency, double ticks) {
    if (!ToneTimeline::valid_frequency(frequency) || !ToneTimeline::valid_ticks(ticks)) {
        raise_illegal_function_call();
    }
    last_poll_was_empty_ = false;
    if (ticks == 0.0) {
        const Cycles now = now_cycles();
        timeline_.stop(now);
        host_.sound_stopped(now);
        return;
    }
    const std::int64_t n = ToneTimeline::ticks_to_n(ticks);
    if (n == 0) {
        return;
    }
    wait_for_queue_to_drain_to_one_period();
    const Sound sound =
        timeline_.append(now_cycles(), ToneTimeline::n_to_periods(n), frequency, false);
    host_.sound_queued(sound);
}

void Console::pause_sixteenth() {
    last_poll_was_empty_ = false;
    wait_for_queue_to_drain_to_one_period();
    const Sound rest = timeline_.append(now_cycles(), ToneTimeline::kSixteenthRestPeriods, 0, true);
    host_.sound_queued(rest);
    wait_for_queue_to_drain_to_one_period();
}

Cycles Console::clock_tick_boundary_after(Cycles now, std::int64_t ticks) const {
    const Cycles current_tick = (time_of_day_at_origin_ + now) / kClockTickCycles;
    return (current_tick + ticks) * kClockTickCycles - time_of_day_at_origin_;
}

void Console::sleep_or_key(std::int32_t seconds) {
    last_poll_was_empty_ = false;
    // Keys that went down before the call are already pending: they do not end the wait.
    pump_input();
    key_went_down_ = false;

    std::optional<Cycles> deadline;
    if (seconds >= 1 && seconds <= kLongestTimedSleep) {
        // 18.2 ticks a second: 18n + n/5 rounded to nearest; the first tick is partial.
        const std::int64_t ticks = 18 * std::int64_t{seconds} + (std::int64_t{seconds} + 2) / 5;
        deadline = clock_tick_boundary_after(now_cycles(), ticks);
    }
    for (;;) {
        if (key_went_down_) {
            return;
        }
        if (deadline && now_cycles() >= *deadline) {
            return;
        }
        host_.wait(deadline ? std::optional<Nanoseconds>(cycles_to_ns_ceil(*deadline))
                            : std::nullopt);
        pump_input();
    }
}

KeyText Console::read_key() {
    pump_input();
    if (type_ahead_.empty()) {
        // A loop that only polls for keys must not burn a core: the second empty poll in a row
        // sleeps until something happens.
        if (last_poll_was_empty_) {
            host_.wait(std::nullopt);
            pump_input();
        }
        last_poll_was_empty_ = true;
    }
    while (const std::optional<KeyText> text = type_ahead_.pop()) {
        if (!text->empty()) {  // Ctrl+Break's empty text is skipped
            last_poll_was_empty_ = false;
            return *text;
        }
    }
    last_poll_was_empty_ = true;
    return KeyText();
}

float Console::seconds_since_midnight() {
    constexpr Nanoseconds kHundredth = 10'000'000;  // the machine's clock counts hundredths
    const std::int64_t hundredths = host_.time_of_day() / kHundredth;
    // The machine carries hours * 3600 + minutes * 60 + seconds + hundredths / 100 with a 64-bit
    // mantissa and stores the sum as a single-precision real, each step rounded to nearest. That
    // is the single nearest to the exact value: the sum is off it by a few units of the 64-bit
    // mantissa, while every hundredth lies far further from any half-way point between two
    // singles. Worked out in integers, so a rounding mode that a library left behind cannot
    // change the seed.
    return nearest_single(hundredths, 100);
}

}  // namespace garvok
