#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/machine/keyboard/keystroke.h"

namespace garvok {

// The script form of a keystroke: its name where the script language has one that types exactly
// it ("space", "f1", "q", "ctrl"), else the raw form ("code 1" for a character code, "scan 84"
// for 0 and a scan code). Every keystroke the window can take has one.
class KeyNames {
public:
    KeyNames();
    std::string_view name_of(const Keystroke& key) const;

private:
    std::array<std::string, 256> characters_;
    std::array<std::string, 256> extended_;
    std::array<std::string, 256> modifiers_;  // by the key's scan code
    std::string break_;
};

}  // namespace garvok
