#include "platform/session/recording/key_names.h"

#include <string>

#include "platform/session/script/replay_script.h"

namespace garvok {

KeyNames::KeyNames() {
    const auto learn = [this](std::string_view name) {
        const auto keys = keys_for_name(name);
        if (!keys || keys->size() != 1) {
            return;  // a capital letter types Shift first: written raw instead
        }
        const Keystroke key = keys->front();
        std::string& known = key.kind == Keystroke::Kind::Character  ? characters_[key.code]
                             : key.kind == Keystroke::Kind::Extended ? extended_[key.code]
                             : key.kind == Keystroke::Kind::Modifier ? modifiers_[key.code]
                                                                     : break_;
        if (known.empty()) {
            known = std::string(name);
        }
    };
    // The script's own words first, so that a key it names is written by its usual word.
    for (const ScriptKeyName& named : script_key_names()) {
        learn(named.name);
    }
    for (char c = '!'; c <= '~'; ++c) {
        learn(std::string_view(&c, 1));
    }
    // Every word for a key without a keystroke replays the same: one without a word of its own
    // (Pause) is written by the first of them.
    std::string unnamed_modifier;
    for (const ScriptKeyName& named : script_key_names()) {
        if (named.key.kind == Keystroke::Kind::Modifier && unnamed_modifier.empty()) {
            unnamed_modifier = std::string(named.name);
        }
    }
    for (std::size_t code = 0; code < 256; ++code) {
        if (characters_[code].empty()) {
            characters_[code] = "code " + std::to_string(code);
        }
        if (extended_[code].empty()) {
            extended_[code] = "scan " + std::to_string(code);
        }
        if (modifiers_[code].empty()) {
            modifiers_[code] = unnamed_modifier;
        }
    }
}

std::string_view KeyNames::name_of(const Keystroke& key) const {
    switch (key.kind) {
        case Keystroke::Kind::Character: return characters_[key.code];
        case Keystroke::Kind::Extended: return extended_[key.code];
        case Keystroke::Kind::Modifier: return modifiers_[key.code];
        case Keystroke::Kind::Break: return break_;
    }
    return {};
}

}  // namespace garvok
