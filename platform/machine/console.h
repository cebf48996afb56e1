#pragma once

#include <cstdint>

#include "platform/machine/host.h"
#include "platform/machine/keyboard/key_text.h"
#include "platform/machine/keyboard/type_ahead_buffer.h"
#include "platform/machine/random_generator.h"
#include "platform/machine/sound/tone_timeline.h"

namespace garvok {

// The sound, timing and keyboard services, emulated exactly over a host: the tone timeline, the
// type-ahead buffer, the clock and the random generator. Pacing comes from the timeline alone.
class Console final : private InputSink {
public:
    explicit Console(Host& host);

    // Queues a tone of frequency Hz (0: silence) lasting `ticks` clock ticks, after waiting until
    // what is queued has at most one timer period left.
    void play_tone(int frequency, double ticks);
    // Queues the sixteenth-note rest (75 periods) and returns when it has one period left.
    void pause_sixteenth();
    // Waits the given number of seconds (in clock ticks) or until a key goes down.
    void sleep_or_key(std::int32_t seconds);
    // The oldest pending key text, or the empty text; never waits for a key.
    KeyText read_key();

    float seconds_since_midnight();
    void seed_random(double value) { random_.seed(value); }
    float random_unit() { return random_.next_unit(); }
    bool display_is_monochrome() { return host_.started_monochrome(); }

private:
    void key_down(const Keystroke& key) override;
    Cycles now_cycles();
    void pump_input();
    void wait_until(Cycles deadline);
    void wait_for_queue_to_drain_to_one_period();
    Cycles clock_tick_boundary_after(Cycles now, std::int64_t ticks) const;

    Host& host_;
    ToneTimeline timeline_;
    TypeAheadBuffer type_ahead_;
    RandomGenerator random_;
    Cycles time_of_day_at_origin_ = 0;  // cycles since midnight when the host's clock read 0
    bool key_went_down_ = false;
    bool last_poll_was_empty_ = false;
};

}  // namespace garvok
