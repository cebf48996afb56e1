#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace garvok {

// Text from outside the program (a file name, a script line, an argument, an environment
// variable, SDL's or the system's reason) as it may be shown on a terminal: control bytes and
// bytes that are not UTF-8 escaped (\t, \x1b, \\), cut after `longest` characters with "...".
// Every message the programs print shows such text only through it.
std::string escaped_text(std::string_view text,
                         std::size_t longest = std::numeric_limits<std::size_t>::max());

// A name or a line quoted in a message: escaped, and cut after 80 characters, so that every
// message stays one line of bounded length.
std::string shown_text(std::string_view text);

// A reason given by a library or the system ("Couldn't open audio device: ..."): escaped, and
// cut after 200 characters, which leaves every real one whole.
std::string shown_reason(std::string_view text);

}  // namespace garvok
