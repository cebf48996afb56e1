#include "platform/hosts/speaker/square_wave.h"

#include <algorithm>
#include <cmath>

namespace garvok {

namespace {

// Half a period of f Hz is 24000 / f samples at 48 kHz.
constexpr std::int64_t kHalfPeriodNumerator = SampleClock::kSampleRate / 2;

// Whether a change at `at` must be drawn before the sample `sample` is emitted: the step
// reaches the first sample at or after its position.
bool reached(const SamplePosition& at, std::int64_t sample) {
    return at.whole < sample || (at.whole == sample && at.fraction == 0.0);
}

bool before(const SamplePosition& a, const SamplePosition& b) {
    return a.whole < b.whole || (a.whole == b.whole && a.fraction < b.fraction);
}

}  // namespace

void SquareWave::restart() {
    steps_.restart();
    sounds_.clear();
    started_ = false;
    edges_ = 0;
    level_ = 0;
}

bool SquareWave::add(const Sound& sound) {
    return sounds_.push(sound);
}

void SquareWave::stop(Cycles at) {
    // Sounds are held in timeline order: everything from the first that starts at `at` goes,
    // and the one playing then ends there. A sound already begun is kept, to end at once.
    std::size_t kept = 0;
    while (kept < sounds_.size()) {
        Sound& sound = sounds_[kept];
        const bool begun = kept == 0 && started_;
        if (sound.start >= at && !begun) {
            break;
        }
        sound.end = std::max(sound.start, std::min(sound.end, at));
        ++kept;
    }
    sounds_.keep_oldest(kept);
    if (sounds_.empty()) {
        started_ = false;
    }
}

void SquareWave::pop() {
    sounds_.pop_front();
    started_ = false;
    edges_ = 0;
}

SamplePosition SquareWave::edge_position(const SampleClock& clock, std::int64_t edge) const {
    const Sound& sound = front();
    const std::int64_t frequency = sound.frequency;
    SamplePosition at = clock.position_of(sound.start);
    const std::int64_t numerator = edge * kHalfPeriodNumerator;
    at.whole += numerator / frequency;
    at.fraction += static_cast<double>(numerator % frequency) / static_cast<double>(frequency);
    if (at.fraction >= 1.0) {
        at.whole += 1;
        at.fraction -= 1.0;
    }
    return at;
}

bool SquareWave::next_change(const SampleClock& clock, SamplePosition& at) const {
    if (sounds_.empty()) {
        return false;
    }
    const Sound& sound = front();
    if (!started_) {
        at = clock.position_of(sound.start);
        return true;
    }
    const SamplePosition end = clock.position_of(sound.end);
    if (audible(sound)) {
        const SamplePosition edge = edge_position(clock, edges_ + 1);
        if (before(edge, end)) {
            at = edge;
            return true;
        }
    }
    at = end;
    return true;
}

void SquareWave::set_level(int level, const SamplePosition& at) {
    if (level != level_) {
        steps_.add_step(at.whole, at.fraction, static_cast<float>(level - level_) * kAmplitude);
        level_ = level;
    }
}

// A tone whose edges reach the renderer late (already rendered) goes on from where it would be
// by now: the edges it missed are counted, not drawn one by one.
void SquareWave::skip_late_edges(const SampleClock& clock, std::int64_t sample) {
    const Sound& sound = front();
    const SamplePosition start = clock.position_of(sound.start);
    const double elapsed = static_cast<double>(sample - start.whole) - start.fraction;
    const auto due = static_cast<std::int64_t>(
        std::floor(elapsed * sound.frequency / static_cast<double>(kHalfPeriodNumerator)));
    const std::int64_t skipped = std::max<std::int64_t>(due - edges_, 1);
    edges_ += skipped;
    set_level(skipped % 2 == 0 ? level_ : -level_, {sample, 0.0});
}

void SquareWave::apply_change(const SampleClock& clock, std::int64_t sample) {
    const Sound& sound = front();
    if (!started_) {
        started_ = true;
        edges_ = 0;
        // A tone following a tone carries on from its level; one after silence rises to +1.
        if (!audible(sound)) {
            set_level(0, clock.position_of(sound.start));
        } else if (level_ == 0) {
            set_level(1, clock.position_of(sound.start));
        }
        return;
    }
    const SamplePosition end = clock.position_of(sound.end);
    if (audible(sound)) {
        const SamplePosition edge = edge_position(clock, edges_ + 1);
        if (before(edge, end)) {
            if (edge.whole + 1 < sample) {
                skip_late_edges(clock, sample);
            } else {
                ++edges_;
                set_level(-level_, edge);
            }
            return;
        }
    }
    // The sound is over. Only a tone that begins exactly where it ends keeps the level up.
    const Sound* next = second();
    const bool carries_on = next != nullptr && next->start == sound.end && audible(*next);
    if (!carries_on) {
        set_level(0, end);
    }
    pop();
}

void SquareWave::render(std::span<float> out, const SampleClock& clock) {
    while (!out.empty()) {
        const std::int64_t index = steps_.next_index();
        SamplePosition at;
        bool pending = next_change(clock, at);
        while (pending && reached(at, index)) {
            apply_change(clock, index);
            pending = next_change(clock, at);
        }
        // Nothing changes before the first sample the next change reaches, so the samples up
        // to it are emitted in one run.
        std::size_t run = out.size();
        if (pending) {
            const std::int64_t first_reached = at.fraction == 0.0 ? at.whole : at.whole + 1;
            run = std::min(run, static_cast<std::size_t>(first_reached - index));
        }
        steps_.emit(out.first(run));
        out = out.subspan(run);
    }
}

}  // namespace garvok
