#include "platform/hosts/terminal/terminal_input_parser.h"

#include <algorithm>
#include <string_view>

#include "platform/machine/base/utf8.h"
#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/machine/screen/charset.h"

namespace garvok {

namespace {

// The bytes of the terminal's control characters that mean a key of their own.
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBackspaceByte = 0x08;
constexpr std::uint8_t kTabByte = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEscapeByte = 0x1B;
constexpr std::uint8_t kDeleteByte = 0x7F;
// Ctrl with a letter sends 1 to 26, as the PC gives; Ctrl with \ ] ^ _ sends 28 to 31.
constexpr std::uint8_t kControlA = 0x01;
constexpr std::uint8_t kControlZ = 0x1A;
constexpr std::uint8_t kControlBackslash = 0x1C;
// The first byte that is neither a control byte nor printable ASCII.
constexpr std::uint8_t kFirstNonAscii = 0x80;
// A control sequence's final byte ends it: '@' to '~'.
constexpr std::uint8_t kFirstFinalByte = 0x40;
constexpr std::uint8_t kLastFinalByte = 0x7E;
// A parameter value above this is no key's number.
constexpr int kLargestParameter = 9999;
// A mouse report of the old form, ESC [ M, carries the button and the column and row.
constexpr int kMouseReportBytes = 3;

constexpr auto extended = Keystroke::extended;

bool is_control_byte(std::uint8_t byte) {
    return byte < ' ' || byte == kDeleteByte;
}

bool is_final_byte(std::uint8_t byte) {
    return byte >= kFirstFinalByte && byte <= kLastFinalByte;
}

// Whether a byte begins a UTF-8 character: whether some bytes after it complete one.
bool begins_character(std::uint8_t byte) {
    return begins_utf8_character(byte);
}

// A key the terminal sent, and the shift keys it was sent with besides Alt.
struct SentKey {
    PcKeyPress press;
    PcShifts shifts;
};

// A terminal sends Alt with a key as ESC and then the key's bytes: that gives the PC's Alt code
// where the PC keyboard has one (Alt wins over Ctrl), and the key as sent without Alt otherwise.
std::optional<Keystroke> keystroke_of(const SentKey& sent, bool alt) {
    if (alt) {
        PcShifts with_alt = sent.shifts;
        with_alt.alt = true;
        if (const std::optional<Keystroke> key = pc_keystroke(sent.press, with_alt)) {
            return key;
        }
    }
    return pc_keystroke(sent.press, sent.shifts);
}

// A printable ASCII byte is the key that types it, on the US layout the terminal's bytes
// stand for: Alt with Shift and a letter sends the capital.
SentKey printable_key(std::uint8_t byte) {
    const char key = static_cast<char>(byte);
    return {PcKeyPress::typing(key, key, unicode_to_cp437(byte)), {}};
}

// The key a control byte stands for. DEL is what terminals send for Backspace, BS what some
// send for it and Ctrl+H: both give the PC's Backspace, as Ctrl+H does there. LF comes from
// Ctrl+J (and Ctrl+Enter where a terminal tells it apart), which both type a line feed on the
// PC. NUL comes from Ctrl+Space, which types a blank on the PC. The other control bytes are
// Ctrl with a key.
std::optional<SentKey> control_byte_key(std::uint8_t byte) {
    constexpr PcShifts kCtrl{.ctrl = true};
    switch (byte) {
        case kCarriageReturn: return SentKey{PcKeyPress::control_key(PcControlKey::Enter), {}};
        case kTabByte: return SentKey{PcKeyPress::control_key(PcControlKey::Tab), {}};
        case kBackspaceByte:
        case kDeleteByte: return SentKey{PcKeyPress::control_key(PcControlKey::Backspace), {}};
        case kLineFeed: return SentKey{PcKeyPress::control_key(PcControlKey::Enter), kCtrl};
        case kNul: return SentKey{PcKeyPress::control_key(PcControlKey::Space), kCtrl};
        case kEscapeByte: return SentKey{PcKeyPress::control_key(PcControlKey::Esc), {}};
        default: break;
    }
    std::optional<char> key;
    if (byte >= kControlA && byte <= kControlZ) {
        key = static_cast<char>('a' + (byte - kControlA));
    } else if (byte >= kControlBackslash && byte < ' ') {
        // The keys of the US layout that send them: Ctrl+\, Ctrl+], Ctrl+6 (^), Ctrl+- (_).
        constexpr std::string_view kKeys = "\\]6-";
        key = kKeys[static_cast<std::size_t>(byte - kControlBackslash)];
    }
    if (!key) {
        return std::nullopt;
    }
    return SentKey{PcKeyPress::typing(*key, *key), kCtrl};
}

// The keystroke of a control byte, with Alt held if `alt`.
std::optional<Keystroke> control_byte_keystroke(std::uint8_t byte, bool alt) {
    if (const std::optional<SentKey> sent = control_byte_key(byte)) {
        return keystroke_of(*sent, alt);
    }
    return std::nullopt;
}

struct FinalLetterKey {
    char final_byte;
    PcKey key;
};

// Keys whose sequence ends in a letter, after ESC [ or ESC O (the cursor keys' two modes).
constexpr std::array<FinalLetterKey, 10> kFinalLetterKeys = {{
    {'A', PcKey::Up},
    {'B', PcKey::Down},
    {'C', PcKey::Right},
    {'D', PcKey::Left},
    {'H', PcKey::Home},
    {'F', PcKey::End},
    {'P', PcKey::F1},
    {'Q', PcKey::F2},
    {'R', PcKey::F3},
    {'S', PcKey::F4},
}};

struct NumberedKey {
    int number;
    PcKey key;
};

// Keys whose sequence is ESC [ number ~ (the VT220's editing and function keys).
constexpr std::array<NumberedKey, 20> kNumberedKeys = {{
    {1, PcKey::Home}, {2, PcKey::Ins},  {3, PcKey::Del},  {4, PcKey::End},  {5, PcKey::PgUp},
    {6, PcKey::PgDn}, {7, PcKey::Home}, {8, PcKey::End},  {11, PcKey::F1},  {12, PcKey::F2},
    {13, PcKey::F3},  {14, PcKey::F4},  {15, PcKey::F5},  {17, PcKey::F6},  {18, PcKey::F7},
    {19, PcKey::F8},  {20, PcKey::F9},  {21, PcKey::F10}, {23, PcKey::F11}, {24, PcKey::F12},
}};

// The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
constexpr std::array<PcKey, 5> kConsoleFunctionKeys = {PcKey::F1, PcKey::F2, PcKey::F3, PcKey::F4,
                                                       PcKey::F5};

std::optional<PcKey> final_letter_key(std::uint8_t final_byte) {
    for (const FinalLetterKey& entry : kFinalLetterKeys) {
        if (static_cast<std::uint8_t>(entry.final_byte) == final_byte) {
            return entry.key;
        }
    }
    return std::nullopt;
}

std::optional<PcKey> numbered_key(int number) {
    for (const NumberedKey& entry : kNumberedKeys) {
        if (entry.number == number) {
            return entry.key;
        }
    }
    return std::nullopt;
}

// rxvt's Shift and Ctrl with an arrow: ESC [ and ESC O with the arrow's letter in lower case.
std::optional<PcKey> rxvt_arrow(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'a': return PcKey::Up;
        case 'b': return PcKey::Down;
        case 'c': return PcKey::Right;
        case 'd': return PcKey::Left;
        default: return std::nullopt;
    }
}

// The VT220's F13 to F20 (ESC [ 25 ~ to ESC [ 34 ~), which rxvt sends for Shift with F3 to F10
// (its Shift+F1 and Shift+F2 are F11 and F12's own).
constexpr std::array<NumberedKey, 8> kShiftedNumberedKeys = {{
    {25, PcKey::F3},
    {26, PcKey::F4},
    {28, PcKey::F5},
    {29, PcKey::F6},
    {31, PcKey::F7},
    {32, PcKey::F8},
    {33, PcKey::F9},
    {34, PcKey::F10},
}};

// Keypad 5 with Num Lock off moves no cursor: its keystroke is 0 and the key's own scan code.
constexpr std::uint8_t kKeypadCentre = 76;

// The keys that terminals send in forms of their own besides xterm's: rxvt's Shift and Ctrl
// with an arrow (ESC [ a, ESC O a ...), its numbered keys with Shift, Ctrl or both (ESC [ 3 $,
// ESC [ 11 ^, ESC [ 23 @), F13 to F20 as Shift with F3 to F10, and keypad 5 with Num Lock off
// (xterm's ESC [ E and ESC O E, the Linux console's ESC [ G, rxvt's ESC O u), which, as the
// keypad's other keys, gives its one keystroke whatever shift keys are held. `number` is the
// sequence's first value, `values` how many it has, `alt` whether ESC came twice.
std::optional<Keystroke> other_terminals_key(bool control_sequence, std::uint8_t final_byte,
                                             int number, int values, bool alt) {
    if (values == 0) {
        if (const std::optional<PcKey> arrow = rxvt_arrow(final_byte)) {
            const PcShifts shifts{.shift = control_sequence, .ctrl = !control_sequence, .alt = alt};
            return extended(scan_code_of(*arrow, shifts));
        }
    }
    const bool keypad_centre =
        number <= 1 &&
        (final_byte == 'E' || (control_sequence ? final_byte == 'G' : final_byte == 'u'));
    if (keypad_centre) {
        return extended(kKeypadCentre);
    }
    if (!control_sequence || values > 1) {
        return std::nullopt;
    }
    PcShifts shifts{.alt = alt};
    std::optional<PcKey> key;
    if (final_byte == '$' || final_byte == '^' || final_byte == '@') {
        shifts.shift = final_byte != '^';
        shifts.ctrl = final_byte != '$';
        key = numbered_key(number);
    }
    if (final_byte == '~' || shifts.shift || shifts.ctrl) {
        for (const NumberedKey& entry : kShiftedNumberedKeys) {
            if (entry.number == number) {
                key = entry.key;
                shifts.shift = true;
            }
        }
    }
    if (!key) {
        return std::nullopt;
    }
    return extended(scan_code_of(*key, shifts));
}

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4 (and Meta 8, which the PC lacks);
// a missing or 0 value is 1, nothing held.
std::optional<PcShifts> shifts_of_modifier(int modifier) {
    constexpr int kShiftBit = 1;
    constexpr int kAltBit = 2;
    constexpr int kCtrlBit = 4;
    constexpr int kLargestModifier = 16;
    if (modifier == 0) {
        return PcShifts{};
    }
    if (modifier > kLargestModifier) {
        return std::nullopt;
    }
    const int held = modifier - 1;
    return PcShifts{.shift = (held & kShiftBit) != 0,
                    .ctrl = (held & kCtrlBit) != 0,
                    .alt = (held & kAltBit) != 0};
}

}  // namespace

void TerminalInputParser::read(std::span<const std::uint8_t> bytes, Nanoseconds arrived,
                               Nanoseconds now, InputSink& sink) {
    // Bytes that come after the wait count after the lone ESC, even when the host reads them
    // before it flushes.
    flush(arrived, sink);
    for (const std::uint8_t byte : bytes) {
        read_byte(byte, now, sink);
    }
}

std::optional<Nanoseconds> TerminalInputParser::deadline() const {
    switch (state_) {
        case State::Escape:
        case State::SecondEscape:
        case State::ControlSequence:
        case State::SingleShift:
        case State::ConsoleFunction: return escape_at_ + kLoneEscWait;
        case State::Text:
        case State::MouseReport: break;
    }
    return std::nullopt;
}

void TerminalInputParser::flush(Nanoseconds now, InputSink& sink) {
    const std::optional<Nanoseconds> due = deadline();
    if (due && now >= *due) {
        stop_waiting(now, sink);
    }
}

void TerminalInputParser::discard() {
    state_ = State::Text;
    utf8_length_ = 0;
    parameters_ = Parameters{};
    held_length_ = 0;
    sequence_with_alt_ = false;
    mouse_bytes_left_ = 0;
}

void TerminalInputParser::read_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    switch (state_) {
        case State::Text: read_text(byte, now, sink); return;
        case State::Escape: read_after_escape(byte, now, sink); return;
        case State::SecondEscape: read_after_second_escape(byte, now, sink); return;
        case State::ControlSequence:
        case State::SingleShift:
        case State::ConsoleFunction:
        case State::MouseReport: read_sequence_byte(byte, now, sink); return;
    }
}

void TerminalInputParser::read_text(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    if (utf8_length_ > 0 || byte >= kFirstNonAscii) {
        read_character_byte(byte, now, sink);
        return;
    }
    if (byte == kEscapeByte) {
        state_ = State::Escape;
        escape_at_ = now;
        return;
    }
    if (is_control_byte(byte)) {
        if (const std::optional<Keystroke> key = control_byte_keystroke(byte, false)) {
            sink.key_down(*key);
        }
        return;
    }
    if (const std::optional<std::uint8_t> code = unicode_to_cp437(byte)) {
        sink.key_down(Keystroke::character(*code));
    }
}

void TerminalInputParser::read_character_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    utf8_[utf8_length_++] = byte;
    const Utf8Character decoded =
        decode_utf8(std::string_view(reinterpret_cast<const char*>(utf8_.data()), utf8_length_));
    if (decoded.value) {
        utf8_length_ = 0;
        read_character(*decoded.value, now, sink);
        return;
    }
    if (decoded.length < utf8_length_) {
        // This byte broke the character: the bytes before it are one keystroke, and it is read
        // afresh, so the key it begins is not lost.
        utf8_length_ = 0;
        sink.key_down(Keystroke::character(kSubstitute));
        read_text(byte, now, sink);
        return;
    }
    if (utf8_length_ == 1 && !begins_character(byte)) {
        utf8_length_ = 0;  // a byte that cannot begin a character
        sink.key_down(Keystroke::character(kSubstitute));
    }
    // Otherwise the character is cut short by the end of this read: the rest comes later.
}

// A character beyond ASCII: xterm's Alt with a key (U+0080 to U+00FF, the key's byte with its
// eighth bit set) where the terminal sends that or the PC cannot type it, else as typed, or the
// substitute where the PC has no code for it.
void TerminalInputParser::read_character(char32_t character, Nanoseconds now, InputSink& sink) {
    constexpr char32_t kLastEightBit = 0xFF;
    const std::optional<std::uint8_t> code = unicode_to_cp437(character);
    if (character >= kFirstNonAscii && character <= kLastEightBit && (eight_bit_alt_ || !code)) {
        read_alt_byte(static_cast<std::uint8_t>(character - kFirstNonAscii), now, sink);
        return;
    }
    sink.key_down(Keystroke::character(code.value_or(kSubstitute)));
}

void TerminalInputParser::read_after_escape(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    state_ = State::Text;
    if (byte == '[') {
        begin_sequence(State::ControlSequence, false);
    } else if (byte == 'O') {
        begin_sequence(State::SingleShift, false);
    } else if (byte == kEscapeByte) {
        // Alt with Esc, or Alt with a key whose sequence follows (ESC ESC [ A, as rxvt sends
        // Alt+Up): the wait begins again for what the second ESC may begin.
        state_ = State::SecondEscape;
        escape_at_ = now;
    } else {
        read_alt_byte(byte, now, sink);
    }
}

void TerminalInputParser::read_after_second_escape(std::uint8_t byte, Nanoseconds now,
                                                   InputSink& sink) {
    state_ = State::Text;
    if (byte == '[') {
        begin_sequence(State::ControlSequence, true);
    } else if (byte == 'O') {
        begin_sequence(State::SingleShift, true);
    } else {
        // Alt with Esc, and then a key of its own (a third ESC waits in its turn).
        read_alt_byte(kEscapeByte, now, sink);
        read_text(byte, now, sink);
    }
}

void TerminalInputParser::read_alt_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    if (byte >= kFirstNonAscii) {
        read_text(byte, now, sink);  // a character beyond ASCII: Alt gives it no code of its own
        return;
    }
    const std::optional<Keystroke> key = is_control_byte(byte)
                                             ? control_byte_keystroke(byte, true)
                                             : keystroke_of(printable_key(byte), true);
    if (key) {
        sink.key_down(*key);
    }
}

void TerminalInputParser::begin_sequence(State state, bool after_second_escape) {
    state_ = state;
    parameters_ = {};
    held_length_ = 0;
    sequence_with_alt_ = after_second_escape;
}

void TerminalInputParser::stop_waiting(Nanoseconds now, InputSink& sink) {
    const State waited = state_;
    state_ = State::Text;
    switch (waited) {
        case State::Escape: sink.key_down(control_key_down(PcControlKey::Esc, {})); return;
        case State::SecondEscape: read_alt_byte(kEscapeByte, now, sink); return;
        case State::ControlSequence:
        case State::SingleShift:
        case State::ConsoleFunction: break;
        case State::Text:
        case State::MouseReport: return;
    }
    // No sequence: Alt with the byte after the ESC (Alt with Esc where that was a second ESC,
    // and then its byte as typed), and the bytes after it as typed.
    const std::uint8_t introducer = waited == State::SingleShift ? 'O' : '[';
    if (sequence_with_alt_) {
        read_alt_byte(kEscapeByte, now, sink);
        read_text(introducer, now, sink);
    } else {
        read_alt_byte(introducer, now, sink);
    }
    for (std::size_t i = 0; i < held_length_; ++i) {
        read_text(held_[i], now, sink);
    }
    held_length_ = 0;
    sequence_with_alt_ = false;
}

void TerminalInputParser::read_sequence_byte(std::uint8_t byte, Nanoseconds now, InputSink& sink) {
    if (state_ == State::MouseReport) {
        // The report's bytes are numbers, whatever characters they look like.
        if (--mouse_bytes_left_ == 0) {
            state_ = State::Text;
        }
        return;
    }
    if (is_control_byte(byte) || byte >= kFirstNonAscii) {
        // No sequence holds these bytes: what came before them was typed, and so is this byte.
        stop_waiting(now, sink);
        read_text(byte, now, sink);
        return;
    }
    if (held_length_ < held_.size()) {
        held_[held_length_++] = byte;
    }
    if (state_ == State::ConsoleFunction) {
        state_ = State::Text;
        if (byte >= 'A' && byte - 'A' < static_cast<int>(kConsoleFunctionKeys.size())) {
            const PcKey key = kConsoleFunctionKeys[static_cast<std::size_t>(byte - 'A')];
            sink.key_down(extended(scan_code_of(key, {.alt = sequence_with_alt_})));
        }
        return;
    }
    if (state_ == State::ControlSequence && parameters_.length == 0 && byte == '[') {
        state_ = State::ConsoleFunction;
        return;
    }
    // rxvt's Shift with a numbered key ends its sequence with '$', where others would go on.
    const bool rxvt_shifted = state_ == State::ControlSequence && byte == '$' &&
                              parameters_.plain && parameters_.count == 1;
    if (is_final_byte(byte) || rxvt_shifted) {
        const bool control_sequence = state_ == State::ControlSequence;
        state_ = State::Text;
        finish_sequence(control_sequence, byte, sink);
        return;
    }
    // A parameter or intermediate byte: only digits and ';' make a key's sequence. A longer or
    // stranger sequence is still read to its final byte, and then gives nothing.
    Parameters& p = parameters_;
    if (!p.plain) {
        return;
    }
    if (++p.length > kLongestSequence) {
        p.plain = false;
        return;
    }
    if (byte >= '0' && byte <= '9') {
        p.count = std::max(p.count, 1);
        int& value = p.values[static_cast<std::size_t>(p.count - 1)];
        value = value * 10 + (byte - '0');
        p.plain = value <= kLargestParameter;
    } else if (byte == ';') {
        p.count = std::max(p.count, 1) + 1;
        p.plain = p.count <= static_cast<int>(p.values.size());
    } else {
        p.plain = false;  // a private marker ('<', '?', ...) or an intermediate byte
    }
}

void TerminalInputParser::finish_sequence(bool control_sequence, std::uint8_t final_byte,
                                          InputSink& sink) {
    const Parameters& p = parameters_;
    if (!p.plain) {
        return;
    }
    if (control_sequence && final_byte == 'M' && p.count == 0) {
        state_ = State::MouseReport;
        mouse_bytes_left_ = kMouseReportBytes;
        return;
    }
    if (control_sequence && final_byte == 'n' && p.count == 1 && p.values[0] == 0) {
        // The terminal's status answer, and no key; after ESC it is that ESC alone.
        ++status_answers_;
        if (sequence_with_alt_) {
            sink.key_down(control_key_down(PcControlKey::Esc, {}));
        }
        return;
    }
    if (control_sequence && final_byte == 'Z' && p.count == 0) {
        // Shift+Tab's back-tab, Alt held or not.
        sink.key_down(
            control_key_down(PcControlKey::Tab, {.shift = true, .alt = sequence_with_alt_}));
        return;
    }
    if (const std::optional<Keystroke> other = other_terminals_key(
            control_sequence, final_byte, p.values[0], p.count, sequence_with_alt_)) {
        sink.key_down(*other);
        return;
    }
    // ESC [ 1 ; modifier letter, or ESC [ number ; modifier ~.
    const int modifier = p.count == 2 ? p.values[1] : 0;
    std::optional<PcKey> key;
    if (final_byte == '~' && control_sequence) {
        key = numbered_key(p.values[0]);
    } else if (p.values[0] <= 1) {
        key = final_letter_key(final_byte);
    }
    std::optional<PcShifts> shifts = shifts_of_modifier(modifier);
    if (key && shifts) {
        shifts->alt = shifts->alt || sequence_with_alt_;
        sink.key_down(extended(scan_code_of(*key, *shifts)));
    }
}

}  // namespace garvok
