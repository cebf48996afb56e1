#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace garvok {

class PenPathReferences;
struct PenPathReference;

// Reads one pen-path text from left to right. Blanks and tabs are skipped wherever they stand,
// even between the digits of a number, and the letters a to z count as upper case. Every
// malformed piece raises error 5 before the command it belongs to has done anything.
class PenPathReader {
public:
    PenPathReader(std::string_view text, const PenPathReferences* references)
        : text_(text), references_(references) {}

    bool at_end();  // nothing but blanks is left
    char peek();    // the next character that is not a blank, in upper case; not at the end
    char take();    // the same, consumed
    void expect(char wanted);  // the next character must be this one; it is consumed

    // The count of "U" to "H": none (so 1) at the end of the text or before a letter.
    std::optional<std::int16_t> optional_count();
    // The number of "C", "S" and "A": it must be there, neither the end nor a letter.
    std::int16_t required_number();
    // A number that must not be missing at the end of the text ("M", "TA", "P").
    std::int16_t number();
    // The text a reference names, after an "X".
    std::string_view referenced_text();

private:
    std::int16_t digits();
    std::int16_t referenced_number();
    const PenPathReference& reference();

    std::string_view text_;
    std::size_t at_ = 0;
    const PenPathReferences* references_;
};

}  // namespace garvok
