#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/machine/base/timing.h"
#include "platform/machine/host.h"

namespace garvok {

// Turns the bytes a terminal sends in raw mode into PC keystrokes: characters as typed (UTF-8,
// as code page 437 where it has them), control bytes as the PC's control codes, escape
// sequences as the keys without a character. A terminal sends Alt with a key as ESC and then
// the key's bytes: ESC followed within the wait by a byte, or by a whole sequence, is that key
// with Alt, which gives the PC's Alt code where the PC keyboard has one (letters, the top row,
// F1 to F12) and the key itself otherwise; never Esc and then the key. An ESC [ or ESC O that
// the wait ends before it completes is Alt with [ or O, and what followed it is read as keys.
// A terminal sends nothing for Shift, Ctrl, Alt or the lock keys alone, and no key-up.
//
// The terminal's answer to the host's status request, ESC [ 0 n, is no key: it is counted, for
// status_answers(). Where it comes right after a lone ESC, within the wait, that ESC is Esc.
//
// Pure: no I/O and no clock of its own. The host hands it each read of standard input with the
// time of that read, calls flush() after each wait and wakes at deadline().
//
// xterm sends Alt with a key as the key's character with its eighth bit set (its meta mode):
// a character U+0080 to U+00FF. Where the terminal says it does that, every such character is
// that key with Alt; elsewhere those that code page 437 lacks are (Alt+X comes as U+00F8, which
// the PC cannot type), and the others are typed. Any other character the PC cannot type, and
// any byte that is no character, is still a keystroke: code page 437's substitute character.
class TerminalInputParser {
public:
    // A lone ESC counts as the Esc key once this long passes with nothing after it; a sequence
    // not complete this long after its ESC is Alt with the byte after the ESC.
    static constexpr Nanoseconds kLoneEscWait = 50 * kNanosecondsPerMillisecond;
    // The longest control sequence read for a key; a longer one gives nothing.
    static constexpr int kLongestSequence = 32;
    // The keystroke of a character the PC cannot type, or of a byte that is no character.
    static constexpr std::uint8_t kSubstitute = 0x1A;

    // `eight_bit_alt`: the terminal sends Alt with a key as the key with its eighth bit set.
    explicit TerminalInputParser(bool eight_bit_alt = false) : eight_bit_alt_(eight_bit_alt) {}

    // Bytes the terminal sent, read at `now`: delivers every keystroke they complete to `sink`,
    // in order. A lone ESC (or a sequence begun) whose deadline `now` has reached counts first,
    // whichever of read() and flush() the host calls first.
    void read(std::span<const std::uint8_t> bytes, Nanoseconds now, InputSink& sink) {
        read(bytes, now, now, sink);
    }
    // The same for bytes that may have come as early as `arrived`, though read only at `now`
    // (they were waiting while the host was busy): a lone ESC held back counts first only if
    // its time ran out before they came; an ESC among them waits from `now`.
    void read(std::span<const std::uint8_t> bytes, Nanoseconds arrived, Nanoseconds now,
              InputSink& sink);

    // When the ESC held back, alone or with a sequence begun, will count as a key without what
    // may still follow it, if one is held back.
    std::optional<Nanoseconds> deadline() const;

    // Time has passed: at or after the deadline, the lone ESC is delivered as the Esc key, a
    // sequence begun as Alt with its [ or O and then the keys of the bytes after that.
    void flush(Nanoseconds now, InputSink& sink);
    // Forgets a key begun and not finished (a lone ESC, part of a sequence or of a character):
    // for bytes read while the game cannot take keys, whose tail must not become one later.
    void discard();

    // The status answers read since the last call.
    int take_status_answers() {
        const int answers = status_answers_;
        status_answers_ = 0;
        return answers;
    }

private:
    enum class State : std::uint8_t {
        Text,             // between keys (a UTF-8 character may be part read)
        Escape,           // an ESC, nothing after it yet
        SecondEscape,     // ESC ESC: Alt with Esc, or Alt with the sequence it begins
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
    void read_character(char32_t character, Nanoseconds now, InputSink& sink);
    void read_after_escape(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_after_second_escape(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    // The key of a byte that came right after an ESC, with Alt.
    void read_alt_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    void read_sequence_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink);
    // The wait is over, or a byte came that no sequence holds: what the ESC began counts as it
    // stands (Esc; Alt with Esc; Alt with [ or O and the keys of the bytes held after it).
    void stop_waiting(Nanoseconds now, InputSink& sink);
    // The sequence ended with its final byte: after ESC [ (`control_sequence`) or ESC O.
    void finish_sequence(bool control_sequence, std::uint8_t final_byte, InputSink& sink);
    void begin_sequence(State state, bool after_second_escape);

    bool eight_bit_alt_ = false;
    State state_ = State::Text;
    // When the ESC came that the state waits on: a lone one (State::Escape), the second of two
    // (State::SecondEscape), the one that began a sequence.
    Nanoseconds escape_at_ = 0;
    // The bytes of a UTF-8 character read so far, not yet complete.
    std::array<std::uint8_t, 4> utf8_{};
    std::size_t utf8_length_ = 0;
    Parameters parameters_;
    // The bytes of the sequence after its ESC [ or ESC O, kept to be read as keys should it
    // never complete (those beyond kLongestSequence are dropped).
    std::array<std::uint8_t, kLongestSequence> held_{};
    std::size_t held_length_ = 0;
    // The sequence came after ESC ESC: its key is with Alt.
    bool sequence_with_alt_ = false;
    // Bytes of a mouse report still to come (State::MouseReport).
    int mouse_bytes_left_ = 0;
    // Status answers read, not yet taken.
    int status_answers_ = 0;
};

}  // namespace garvok
