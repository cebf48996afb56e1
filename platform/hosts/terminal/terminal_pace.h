#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/machine/base/timing.h"

namespace garvok {

// How far the terminal has got with what it was sent. The kernel takes an update long before a
// slow link has carried it (a pseudo-terminal holds some 20 KB, and says nothing of it), so the
// host follows each batch of output with a status request, which the terminal answers through
// its input once it has read everything before it; the next batch goes only once every request
// is answered. A slow link then shows the game as it is when each update is made, leaving out
// the updates it cannot carry, rather than playing queued updates late.
//
// A batch is at most what the link carries in a quarter of a second, so that what is on its way
// is never much: the way out, behind it, comes soon. An update larger than that goes in several
// batches, each followed by its request. The link's rate is reckoned from two batches that went
// out alone: the quickest answered of the small ones, whose time is mostly the round trip, and
// the last one large enough to say more of the link than of the round trip's ups and downs; the
// bytes the larger held beyond the smaller, over the time it took beyond it. The quickest answer
// is never taken for the round trip alone: its bytes crossed in it too (the first request follows
// the way into the game's screen, which at 9600 baud takes as long as a small update), and a small
// frame's crossing measured without them would seem a fraction of what it is.
//
// A terminal that has never answered may be one that never does: the next batch goes anyway
// once the last could have crossed a 9600 baud link (a quarter of a second at least, for the
// first answer's round trip). One that has answered before is waited for
// much longer (an answer may be lost, say while the program was stopped), as long as the batches
// unanswered take at 1200 baud, and a little more.
//
// Pure: the host tells it what went out and what came back, on the steady clock.
class TerminalPace {
public:
    // Asked after each batch: "report your status". Every terminal of the VT100's line answers
    // kStatusAnswer (ESC [ 0 n, "ready"), after everything sent before it.
    static constexpr std::string_view kStatusRequest = "\x1b[5n";
    // The rates the waits are reckoned at, in bytes a second: 9600 baud for a terminal not heard
    // from, 1200 baud for one that answers.
    static constexpr std::size_t kUnheardRate = 960;
    static constexpr std::size_t kHeardRate = 120;
    // Added to the wait for a terminal that answers: a round trip on a slow network.
    static constexpr Nanoseconds kHeardSlack = 2 * kNanosecondsPerSecond;
    // The least and most a terminal not heard from is waited for.
    static constexpr Nanoseconds kUnheardLeast = kNanosecondsPerSecond / 4;
    static constexpr Nanoseconds kUnheardMost = 2 * kNanosecondsPerSecond;
    // What a batch may take on the link, and the least it may hold.
    static constexpr Nanoseconds kBatchTime = kNanosecondsPerSecond / 4;
    static constexpr std::size_t kSmallestBatch = 128;
    // What is waited for at most for the last answers on the way out, beyond the time the
    // bytes unanswered take on the link.
    static constexpr Nanoseconds kLastAnswersSlack = kNanosecondsPerSecond / 2;
    static constexpr Nanoseconds kLastAnswersMost = 2 * kNanosecondsPerSecond;

    // A batch of `bytes`, its request included (and whatever else went out just before it, such
    // as the way into the game's screen), began to go out at `now`.
    void requested(std::size_t bytes, Nanoseconds now);
    // The terminal answered `answers` requests at `now`.
    void answered(int answers, Nanoseconds now);
    // Whether the next batch may go at `now`: every request answered, or the wait over.
    bool ready(Nanoseconds now) const;
    // When the wait for the answers ends, while any is awaited.
    std::optional<Nanoseconds> gives_up_at() const;
    // Whether output sent may not have been shown yet (a request not answered).
    bool unshown() const { return awaited_ > 0; }
    // Whether the terminal has ever answered.
    bool heard() const { return heard_; }
    // The most bytes the next batch may hold: no limit for a terminal not heard from (nothing
    // is known of the link), else kBatchTime of the link at the rate it was last seen to carry.
    std::size_t batch_limit() const;
    // How long the answers to what has been sent may take to come back, on the way out.
    Nanoseconds last_answers_wait() const;
    // What was queued for the terminal was thrown away, its requests with it: none is awaited.
    void forget();

private:
    void measure_link(Nanoseconds took);

    int awaited_ = 0;                   // requests not yet answered
    std::size_t unanswered_bytes_ = 0;  // the bytes sent since every request was last answered
    std::size_t last_batch_bytes_ = 0;
    Nanoseconds last_request_at_ = 0;
    bool heard_ = false;
    // Bytes a second, as the last large batch answered alone took beyond the quickest; 0: unknown.
    std::size_t rate_ = 0;
    // The quickest answer to a small batch alone, and that batch's bytes.
    struct Answered {
        std::size_t bytes;
        Nanoseconds took;
    };
    std::optional<Answered> quickest_;
};

}  // namespace garvok
