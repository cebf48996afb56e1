#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace garvok {

// A letter of a pen-path text in upper case: the letters a to z count as A to Z everywhere in a
// text, in commands and in names alike; anything else stays as it is.
constexpr char upper_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// What a name of a pen-path reference stands for.
struct PenPathReference {
    enum class Kind { Text, Number };

    static constexpr std::size_t kMaxNameLength = 40;

    std::array<char, kMaxNameLength> name{};  // upper case
    std::size_t name_length = 0;
    Kind kind = Kind::Number;
    std::string_view text;  // Kind::Text
    float number = 0.0f;    // Kind::Number

    std::string_view name_view() const { return {name.data(), name_length}; }
};

// The named texts and numbers that a pen-path text may refer to, provided by the caller of
// draw_path. In a text a reference is written as a name ended by ";":
//   - "X" and a reference draws the named text there, as part of the text: "XWHEEL;".
//   - "=" and a reference stands for a number wherever a number is due, its value rounded to
//     the nearest integer, halves to even: "U=STEP;", "C=INK;". Signs before the "=" apply to
//     it, so "M+=DX;,=DY;" is a relative move and "M=X;,=Y;" an absolute one.
// Blanks in a name are skipped and its letters count as upper case, as everywhere in a text.
// A name that is not registered (with no registry, every name) raises error 5, "Illegal
// function call"; a name of the wrong kind raises error 13, "Type mismatch"; so does nothing
// else. A number that does not round into -32768 to 32767 raises error 5.
// The registry holds up to kCapacity names. It does not copy the texts: each one must outlive
// the draw_path calls that refer to it.
class PenPathReferences {
public:
    static constexpr std::size_t kCapacity = 16;

    // Each gives the name its value, replacing an earlier one of that name. They return false,
    // and change nothing, when the registry is full or the name is empty, longer than
    // PenPathReference::kMaxNameLength or holds a blank, a tab or a ";".
    bool set_text(std::string_view name, std::string_view text);
    bool set_number(std::string_view name, float value);

    // The reference of a name given in upper case, or nullptr.
    const PenPathReference* find(std::string_view upper_case_name) const;

private:
    PenPathReference* entry_for(std::string_view name);

    std::array<PenPathReference, kCapacity> entries_{};
    std::size_t count_ = 0;
};

}  // namespace garvok
