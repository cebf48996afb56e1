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

}  // namespace garvok
