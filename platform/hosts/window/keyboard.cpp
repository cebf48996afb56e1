#include "platform/hosts/window/keyboard.h"

#include <cstdint>
#include <string_view>

#include "platform/hosts/window/keyboard_map.h"
#include "platform/machine/base/utf8.h"
#include "platform/machine/screen/charset.h"

namespace garvok {

namespace {

// The keys that begin the window's own chord: Alt on either side, as is_fullscreen_toggle
// takes it.
bool may_begin_host_chord(SDL_Scancode scancode) {
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}

}  // namespace

void Keyboard::handle(const SDL_Event& event, Nanoseconds now, InputSink& sink) {
    switch (event.type) {
        case SDL_KEYDOWN: key_down(event.key, now, sink); break;
        case SDL_KEYUP:
            if (held_alt_ && held_alt_->scancode == event.key.keysym.scancode) {
                hand_over_alt(sink);  // released alone: no chord of the host's
            }
            repeat_.release(static_cast<std::uint32_t>(event.key.keysym.scancode));
            break;
        case SDL_TEXTINPUT: text_input(event.text.text, sink); break;
        default: break;
    }
}

void Keyboard::key_down(const SDL_KeyboardEvent& key, Nanoseconds now, InputSink& sink) {
    if (key.repeat != 0) {
        // The desktop's repeat: the program keeps its own.
        drop_text_ = true;
        return;
    }
    // A key after a held Alt comes after it, as it did on the keyboard.
    hand_over_alt(sink);
    const std::optional<Keystroke> keystroke =
        map_key_down(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
    if (keystroke && may_begin_host_chord(key.keysym.scancode)) {
        held_alt_ = HeldAlt{key.keysym.scancode, *keystroke, now + kHostChordWait};
    } else if (keystroke) {
        sink.key_down(*keystroke);
    }
    // A key with no keystroke of its own gives it with the text that follows.
    drop_text_ = keystroke.has_value();
    repeat_.key_down(static_cast<std::uint32_t>(key.keysym.scancode), keystroke, now);
}

void Keyboard::text_input(const char* text, InputSink& sink) {
    if (drop_text_) {
        drop_text_ = false;
        return;
    }
    // Malformed bytes type nothing.
    for (std::string_view rest = text; !rest.empty();) {
        const Utf8Character character = decode_utf8(rest);
        rest.remove_prefix(character.length);
        if (!character.value) {
            continue;
        }
        if (const std::optional<std::uint8_t> code = unicode_to_cp437(*character.value)) {
            const Keystroke keystroke = Keystroke::character(*code);
            sink.key_down(keystroke);
            // The first character typed by the held key is what it repeats.
            repeat_.set_keystroke(keystroke);
        }
    }
}

void Keyboard::hand_over_alt(InputSink& sink) {
    if (held_alt_) {
        const Keystroke alt = held_alt_->keystroke;
        held_alt_.reset();
        sink.key_down(alt);
    }
}

void Keyboard::release_all() {
    repeat_.release_all();
    held_alt_.reset();
    drop_text_ = false;
}

void Keyboard::deliver_due(Nanoseconds now, InputSink& sink) {
    if (held_alt_ && now >= held_alt_->until) {
        hand_over_alt(sink);
    }
    repeat_.deliver_due(now, sink);
}

std::optional<Nanoseconds> Keyboard::next_due() const {
    std::optional<Nanoseconds> next = repeat_.next_due();
    if (held_alt_ && (!next || held_alt_->until < *next)) {
        next = held_alt_->until;
    }
    return next;
}

}  // namespace garvok
