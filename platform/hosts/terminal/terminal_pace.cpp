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
        measure_link(now - last_request_at_);
    }
    awaited_ = std::max(awaited_ - answers, 0);
    if (awaited_ == 0) {
        unanswered_bytes_ = 0;
    }
}

// The last batch went out alone and was answered after `took`. A small batch may be the new
// quickest; a large one, beside the quickest, tells the rate: its bytes beyond the quickest's
// crossed in the time it took beyond it (within a quarter of its time, as a link far away is not
// a slow one). A batch smaller than the least batch is lost in the round trip's ups and downs.
void TerminalPace::measure_link(Nanoseconds took) {
    took = std::max<Nanoseconds>(took, 1);
    const std::size_t bytes = last_batch_bytes_;
    if (bytes <= kSmallestBatch && (!quickest_ || took < quickest_->took)) {
        quickest_ = Answered{bytes, took};
        return;
    }
    if (!quickest_ || bytes < std::max(2 * quickest_->bytes, kSmallestBatch)) {
        return;
    }
    const Nanoseconds crossing = std::max<Nanoseconds>(took - quickest_->took, took / 4);
    const auto beyond = static_cast<Nanoseconds>(bytes - quickest_->bytes);
    rate_ = static_cast<std::size_t>(std::min<Nanoseconds>(
        beyond * kNanosecondsPerSecond / std::max<Nanoseconds>(crossing, 1), Nanoseconds{1} << 40));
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
