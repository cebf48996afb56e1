#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace garvok {

// How many colours the terminal shows, from the fewest: none (a monochrome display), the 16 of
// the ANSI colour numbers, xterm's 256, or any 24-bit colour.
enum class ColourDepth : std::uint8_t { Monochrome, Colours16, Colours256, TrueColour };

// The terminal cannot run the game: unknown, unable to place the cursor, or not a terminal.
class TerminalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The colour depth of a terminal whose terminfo entry gives `terminfo_colours` (negative: none
// given) and whose COLORTERM is `colorterm`. Fewer than 8 colours is a monochrome display, even
// where COLORTERM claims more: it belongs to the emulator, TERM to what the player asked for.
ColourDepth colour_depth(int terminfo_colours, std::string_view colorterm);

// What the terminal named by TERM can do, read from its terminfo entry for the terminal on
// `fd`. Throws TerminalError, with the line to show, when TERM is unset, unknown to terminfo,
// or names a terminal that cannot place the cursor (TERM=dumb).
ColourDepth probe_terminal(int fd);

// Whether the terminal sends Alt with a key as the key's character with its eighth bit set:
// xterm itself (XTERM_VERSION, which xterm sets for what it runs), whose terminfo entry has a
// meta key (km) and a meta mode (smm), and which by default sends Alt so. Terminals that only
// borrow xterm's TERM send ESC before the key instead, and type their Latin-1 letters as they
// are. TERM must name a terminal that terminfo knows (probe_terminal first).
bool sends_alt_in_eighth_bit(int fd);

// Whether the terminal takes UTF-8, by the character set of the locale that LC_ALL, LC_CTYPE
// or LANG name (a locale not installed here counts by its name). Throws TerminalError, with
// the line to show, when it does not: the picture's blocks and the keys' characters are UTF-8.
// The program's own locale stays as it was.
void require_utf8_terminal();

}  // namespace garvok
