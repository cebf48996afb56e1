#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/host.h"
#include "platform/timing.h"

namespace garvok {

// Turns the bytes a terminal sends in raw mode into PC keystrokes: characters as typed (UTF-8,
// as code page 437 where it has them), control bytes as the PC's control codes, escape
// sequences as the keys without a character, ESC with a letter or a top-row key as Alt with it.
// A terminal sends nothing for Shift, Ctrl, Alt or the lock keys alone, and no key-up.
//
// Pure: no I/O and no clock of its own. The host hands it each read of standard input with the
// time of that read, calls flush() after each wait and wakes at deadline().
class TerminalKeys {
public:
    // A lone ESC counts as the Esc key once this long passes with nothing after it.
    static constexpr Nanoseconds kLoneEscWait = 50 * kNanosecondsPerMillisecond;
    // The longest control sequence read for a key; a longer one gives nothing.
    static constexpr int kLongestSequence = 32;

    // Bytes the terminal sent, read at `now`: delivers every keystroke they complete to `sink`,
    // in order. A lone ESC whose deadline `now` has reached counts as Esc first, whichever of
    // read() and flush() the host calls first.
    void read(std::span<const std::uint8_t> bytes, Nanoseconds now, InputSink& sink) {
        read(bytes, now, now, sink);
    }
    // The same for bytes that may have come as early as `arrived`, though read only at `now`
    // (they were waiting while the host was busy): a lone ESC held back counts first only if
    // its time ran out before they came; an ESC among them waits from `now`.
    void read(std::span<const std::uint8_t> bytes, Nanoseconds arrived, Nanoseconds now,
              InputSink& sink);

    // When a lone ESC held back will count as the Esc key, if one is held back.
    std::optional<Nanoseconds> deadline() const;

    // Time has passed: at or after the deadline, the lone ESC is delivered as the Esc key.
    void flush(Nanoseconds now, InputSink& sink);
    // Forgets a key begun and not finished (a lone ESC, part of a sequence or of a character):
    // for bytes read while the game cannot take keys, whose tail must not become one later.
    void discard();

private:
    enum class State : std::uint8_t {
        Text,             // between keys (a UTF-8 character may be part read)
        Escape,           // an ESC, nothing after it yet
        ControlSequence,  // ESC [ and what followed
        SingleShift,      // ESC O and what followed
        ConsoleFunction,  // ESC [ [: the Linux console's F1 to F5, by the next byte
        MouseReport,      // ESC [ M: three bytes of a mouse report follow
    };

    // The parameters of a control sequence: "1;5" of ESC [ 1 ; 5 A.
    struct Parameters {
        std::array<int, 2> values{};
        int count = 0;      // values begun
        int length = 0;     // bytes read after ESC [ or ESC O
        bool plain = true;  // digits and ';' only, at most two values, none too large
    };

    void read_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_text(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_character_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_after_escape(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_sequence_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    // The sequence ended with its final byte: after ESC [ (`control_sequence`) or ESC O.
    void finish_sequence(bool control_sequence, std::uint8_t final_byte, InputSink& sink);
    void begin_sequence(State state);

    State state_ = State::Text;
    // When the lone ESC came (State::Escape).
    Nanoseconds escape_at_ = 0;
    // The bytes of a UTF-8 character read so far, not yet complete.
    std::array<std::uint8_t, 4> utf8_{};
    std::size_t utf8_length_ = 0;
    Parameters parameters_;
    // Bytes of a mouse report still to come (State::MouseReport).
    int mouse_bytes_left_ = 0;
};

}  // namespace garvok
