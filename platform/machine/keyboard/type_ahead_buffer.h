#pragma once

#include <cstddef>
#include <optional>

#include "platform/machine/base/ring_buffer.h"
#include "platform/machine/keyboard/key_text.h"

namespace garvok {

// The keyboard's type-ahead buffer: the key texts of 15 keystrokes, oldest first. A key beyond
// that is dropped. An empty text (Ctrl+Break) takes a place like any other.
class TypeAheadBuffer {
public:
    static constexpr std::size_t kCapacity = 15;

    // Returns false when the buffer was full and the text was dropped.
    bool push(const KeyText& text) { return slots_.push(text); }

    std::optional<KeyText> pop() {
        if (slots_.empty()) {
            return std::nullopt;
        }
        const KeyText text = slots_.front();
        slots_.pop_front();
        return text;
    }

    bool empty() const { return slots_.empty(); }
    std::size_t size() const { return slots_.size(); }

private:
    RingBuffer<KeyText, kCapacity> slots_;
};

}  // namespace garvok
