#include "platform/hosts/terminal/terminal_pace.h"

#include <algorithm>

namespace garvok {

namespace {

// How long `bytes` take at `rate` bytes a second.
Nanoseconds transfer_time(std::size_t bytes, std::size_t rate) {
    return static_cast<Nanoseconds>(bytes) * kNanosecondsPerSecond / static_cast<Nanoseconds>(rate);
}

}  // namespace

void TerminalPace::requested(std::size_t bytes, Nanoseconds now) {
    ++awaited_;
    unanswered_bytes_ += bytes;
    last_batch_bytes_ = bytes;
    last_request_at_ = now;
}

void TerminalPace::answered(int answers, Nanoseconds now) {
    if (answers <= 0) {
        return;
    }
    heard_ = true;
    if (awaited_ == 1 && answers == 1) {
        // The batch went out alone: it took this long to cross the link, and its answer to
        // come back. The quickest answer yet is the round trip alone (the first request's,
        // a few bytes), which the rate leaves out: a link far away is not a slow one.
        const Nanoseconds took = std::max<Nanoseconds>(now - last_request_at_, 1);
        round_trip_ = round_trip_ ? std::min(*round_trip_, took) : took;
        const Nanoseconds crossing = std::max<Nanoseconds>(took - *round_trip_, took / 4);
        rate_ = static_cast<std::size_t>(
            std::min<Nanoseconds>(static_cast<Nanoseconds>(last_batch_bytes_) *
                                      kNanosecondsPerSecond / std::max<Nanoseconds>(crossing, 1),
                                  Nanoseconds{1} << 40));
    }
    awaited_ = std::max(awaited_ - answers, 0);
    if (awaited_ == 0) {
        unanswered_bytes_ = 0;
    }
}

bool TerminalPace::ready(Nanoseconds now) const {
    const std::optional<Nanoseconds> give_up = gives_up_at();
    return !give_up || now >= *give_up;
}

std::optional<Nanoseconds> TerminalPace::gives_up_at() const {
    if (awaited_ == 0) {
        return std::nullopt;
    }
    const Nanoseconds wait = heard_ ? transfer_time(unanswered_bytes_, kHeardRate) + kHeardSlack
                                    : std::clamp(transfer_time(last_batch_bytes_, kUnheardRate),
                                                 kUnheardLeast, kUnheardMost);
    return last_request_at_ + wait;
}

std::size_t TerminalPace::batch_limit() const {
    if (!heard_) {
        return static_cast<std::size_t>(-1);
    }
    const auto in_batch_time = static_cast<std::size_t>(static_cast<Nanoseconds>(rate_) *
                                                        kBatchTime / kNanosecondsPerSecond);
    return std::max(in_batch_time, kSmallestBatch);
}

Nanoseconds TerminalPace::last_answers_wait() const {
    const Nanoseconds on_the_link =
        rate_ > 0 ? transfer_time(unanswered_bytes_, rate_) : kLastAnswersMost;
    return std::min(on_the_link + kLastAnswersSlack, kLastAnswersMost);
}

void TerminalPace::forget() {
    awaited_ = 0;
    unanswered_bytes_ = 0;
}

}  // namespace garvok
