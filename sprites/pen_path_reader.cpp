// The grammar of a pen-path text: characters, counts and numbers, and the reference forms.

#include "sprites/pen_path_reader.h"

#include <array>

#include "platform/machine/base/rounding.h"
#include "platform/machine/error.h"
#include "sprites/pen_path_references.h"

namespace garvok {

namespace {

constexpr int kMostDigitsBeforeMoreText = 4;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// A referenced number rounds to the nearest integer, halves to even.
std::int16_t rounded_to_integer(float value) {
    const long double rounded = round_half_even(static_cast<long double>(value));
    if (!(rounded >= -32768.0L && rounded <= 32767.0L)) {  // also refuses NaN
        raise_illegal_function_call();
    }
    return static_cast<std::int16_t>(rounded);
}

}  // namespace

bool PenPathReader::at_end() {
    while (at_ < text_.size() && is_blank(text_[at_])) {
        ++at_;
    }
    return at_ == text_.size();
}

char PenPathReader::peek() {
    at_end();
    return upper_case(text_[at_]);
}

char PenPathReader::take() {
    const char c = peek();
    ++at_;
    return c;
}

void PenPathReader::expect(char wanted) {
    if (at_end() || peek() != wanted) {
        raise_illegal_function_call();
    }
    ++at_;
}

std::optional<std::int16_t> PenPathReader::optional_count() {
    if (at_end() || is_letter(peek())) {
        return std::nullopt;  // the letter stays for the next command
    }
    return number();
}

std::int16_t PenPathReader::required_number() {
    if (at_end() || is_letter(peek())) {
        raise_illegal_function_call();
    }
    return number();
}

// Any run of signs, each "-" negating what follows, then the digits or a referenced number.
std::int16_t PenPathReader::number() {
    if (at_end()) {
        raise_illegal_function_call();
    }
    bool negative = false;
    while (!at_end() && (peek() == '+' || peek() == '-')) {
        negative = take() == '-' ? !negative : negative;
    }
    if (at_end()) {
        raise_illegal_function_call();  // a sign ends the text
    }
    const std::int16_t value = peek() == '=' ? referenced_number() : digits();
    // Negation wraps in 16 bits, as the digits do: -(-32768) stays -32768.
    return negative ? static_cast<std::int16_t>(-value) : value;
}

// Decimal digits, leading zeros allowed, building up modulo 2^16 and read as a signed 16-bit
// value. A "," after them stays for the caller, a ";" is consumed, anything else starts the next
// command. A fifth digit is allowed only as the last thing in the text but blanks; no sixth.
std::int16_t PenPathReader::digits() {
    std::uint16_t value = 0;
    int count = 0;
    while (!at_end() && is_digit(peek())) {
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(take() - '0'));
        ++count;
        if (count > kMostDigitsBeforeMoreText && !at_end()) {
            raise_illegal_function_call();
        }
    }
    if (!at_end() && peek() == ';') {
        ++at_;
    }
    return static_cast<std::int16_t>(value);
}

const PenPathReference& PenPathReader::reference() {
    std::array<char, PenPathReference::kMaxNameLength> name{};
    std::size_t length = 0;
    while (!at_end() && peek() != ';') {
        if (length == name.size()) {
            raise_illegal_function_call();  // longer than any registered name
        }
        name[length++] = take();
    }
    expect(';');
    const PenPathReference* found =
        references_ == nullptr ? nullptr : references_->find({name.data(), length});
    if (found == nullptr) {
        raise_illegal_function_call();
    }
    return *found;
}

std::int16_t PenPathReader::referenced_number() {
    expect('=');
    const PenPathReference& found = reference();
    if (found.kind != PenPathReference::Kind::Number) {
        raise_type_mismatch();
    }
    return rounded_to_integer(found.number);
}

std::string_view PenPathReader::referenced_text() {
    const PenPathReference& found = reference();
    if (found.kind != PenPathReference::Kind::Text) {
        raise_type_mismatch();
    }
    return found.text;
}

}  // namespace garvok
