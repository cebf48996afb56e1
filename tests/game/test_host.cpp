/*
 * Types keys into a time-ordered list with a count of those delivered: polling hands over the keys
 * the clock has reached, and waiting moves the clock to the deadline or the next key, whichever is
 * earlier.
 */
#include "tests/game/test_host.h"

#include <algorithm>

namespace garvok::test {

void TestHost::type_at(Nanoseconds at, const KeyDown& key) {
    // The search skips delivered keys, and upper_bound lands behind equal times, so keys typed for
    // one moment keep their typing order.
    const auto later =
        std::upper_bound(keys_.begin() + static_cast<std::ptrdiff_t>(delivered_), keys_.end(), at,
                         [](Nanoseconds time, const TimedKey& timed) { return time < timed.at; });
    keys_.insert(later, TimedKey{at, key});
}

bool TestHost::key_due() const {
    return delivered_ < keys_.size() && keys_[delivered_].at <= clock_;
}

void TestHost::poll_input(InputSink& sink) {
    while (key_due()) {
        sink.key_down(keys_[delivered_++].key);
    }
}

void TestHost::wait(std::optional<Nanoseconds> deadline) {
    if (on_wait) {
        on_wait();
    }
    // Tested after on_wait, which may just have typed a key that is due now; the clock then stays
    // put.
    if (key_due()) {
        return;
    }
    std::optional<Nanoseconds> target = deadline;
    if (delivered_ < keys_.size()) {
        target = std::min(target.value_or(keys_[delivered_].at), keys_[delivered_].at);
    }
    if (!target) {
        throw WaitForever{};
    }
    // A deadline already past must not turn the clock back.
    clock_ = std::max(clock_, *target);
}

void TestHost::sound_queued(const Sound& sound) {
    sounds.push_back(sound);
    if (on_sound) {
        on_sound(sound);
    }
}

}  // namespace garvok::test
