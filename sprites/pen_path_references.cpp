// The registry of named texts and numbers that pen-path texts refer to with "X" and "=".

#include "sprites/pen_path_references.h"

#include <algorithm>

namespace garvok {

namespace {

// The reader skips blanks and tabs and ends a reference at ";", so a name holding one of these
// could never be matched by a text.
bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= PenPathReference::kMaxNameLength &&
           name.find_first_of(" \t;") == std::string_view::npos;
}

// Stored names are already upper case, so only the given one is folded. The lengths are compared
// first, as std::equal alone would let "CAR" match a stored "CARS".
bool same_name(const PenPathReference& entry, std::string_view name) {
    return entry.name_length == name.size() &&
           std::equal(name.begin(), name.end(), entry.name.begin(),
                      [](char given, char stored) { return upper_case(given) == stored; });
}

}  // namespace

PenPathReference* PenPathReferences::entry_for(std::string_view name) {
    if (!valid_name(name)) {
        return nullptr;
    }
    const auto used = entries_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto found = std::find_if(
        entries_.begin(), used, [name](const PenPathReference& e) { return same_name(e, name); });
    if (found != used) {
        return &*found;
    }
    // Checked only after the search, so that a full registry still lets one of its 16 names take a
    // new value.
    if (count_ == kCapacity) {
        return nullptr;
    }
    PenPathReference& entry = entries_[count_++];
    std::transform(name.begin(), name.end(), entry.name.begin(), upper_case);
    entry.name_length = name.size();
    return &entry;
}

bool PenPathReferences::set_text(std::string_view name, std::string_view text) {
    PenPathReference* entry = entry_for(name);
    if (entry == nullptr) {
        return false;
    }
    // The number from an earlier set_number stays behind in the entry, so kind must be checked
    // before either value is read.
    entry->kind = PenPathReference::Kind::Text;
    entry->text = text;
    return true;
}

bool PenPathReferences::set_number(std::string_view name, float value) {
    PenPathReference* entry = entry_for(name);
    if (entry == nullptr) {
        return false;
    }
    entry->kind = PenPathReference::Kind::Number;
    entry->number = value;
    return true;
}

// Compares without folding, so "wheel" finds nothing even where "WHEEL" is stored; the reader
// passes names it has already folded.
const PenPathReference* PenPathReferences::find(std::string_view upper_case_name) const {
    const auto used = entries_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto found = std::find_if(entries_.begin(), used, [&](const PenPathReference& e) {
        return e.name_view() == upper_case_name;
    });
    return found == used ? nullptr : &*found;
}

}  // namespace garvok
