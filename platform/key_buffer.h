#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/key_text.h"

namespace garvok {

// The keyboard's type-ahead buffer: 15 keystrokes, oldest first. A key beyond that is dropped.
// An empty keystroke (Ctrl+Break) takes a place like any other.
class KeyBuffer {
public:
    static constexpr std::size_t kCapacity = 15;

    // Returns false when the buffer was full and the keystroke was dropped.
    bool push(const KeyText& keystroke) {
        if (count_ == kCapacity) {
            return false;
        }
        slots_[(first_ + count_) % kCapacity] = keystroke;
        ++count_;
        return true;
    }

    std::optional<KeyText> pop() {
        if (count_ == 0) {
            return std::nullopt;
        }
        const KeyText keystroke = slots_[first_];
        first_ = (first_ + 1) % kCapacity;
        --count_;
        return keystroke;
    }

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

private:
    std::array<KeyText, kCapacity> slots_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace garvok
