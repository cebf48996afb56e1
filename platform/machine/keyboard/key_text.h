#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

// A key text: what one keystroke types, as read_key returns it: empty, one character (a character
// key), or two, 0 then the scan code (a key without a character). Fixed size, so reading keys never
// allocates.
class KeyText {
public:
    constexpr KeyText() = default;
    static constexpr KeyText character(std::uint8_t code) { return KeyText(code, 0, 1); }
    static constexpr KeyText extended(std::uint8_t scan_code) { return KeyText(0, scan_code, 2); }

    constexpr bool empty() const { return length_ == 0; }
    constexpr std::size_t size() const { return length_; }
    constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    constexpr bool is_character(std::uint8_t code) const {
        return length_ == 1 && bytes_[0] == code;
    }
    constexpr bool is_escape() const { return is_character(pc_key::kEsc); }
    constexpr bool is_blank() const { return is_character(pc_key::kSpace); }
    std::string_view view() const {
        return {reinterpret_cast<const char*>(bytes_.data()), length_};
    }
    constexpr bool operator==(const KeyText&) const = default;

private:
    constexpr KeyText(std::uint8_t first, std::uint8_t second, std::uint8_t length)
        : bytes_{first, second}, length_(length) {}

    std::array<std::uint8_t, 2> bytes_{};
    std::uint8_t length_ = 0;
};

}  // namespace garvok
