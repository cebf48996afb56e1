#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "platform/machine/host.h"

namespace garvok {

// What a key going down gives the PC keyboard, from SDL's key event alone: Enter, Esc, Tab,
// Backspace, the space bar and Ctrl with a letter give their character codes; keys without a
// character (arrows, function keys, ...) their PC scan codes; Shift, Ctrl, Alt and the lock keys
// a Modifier carrying their own scan code (Pause one without); Ctrl+Break (Ctrl with Pause or
// Scroll Lock) the Break. None: the key's character, if it has one, comes with the text the
// user's layout types (see unicode_to_cp437 in platform/charset.h).
std::optional<Keystroke> map_key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod);

// Alt+Enter switches the window between fullscreen and windowed; it is not a game key.
bool is_fullscreen_toggle(SDL_Scancode scancode, std::uint16_t mod);

}  // namespace garvok
