#include "platform/hosts/terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

#include "platform/machine/base/shown_text.h"

namespace garvok {

namespace {

constexpr int kFewestColours = 8;
constexpr int kPaletteColours = 256;

bool names_true_colour(std::string_view colorterm) {
    return colorterm == "truecolor" || colorterm == "24bit";
}

// Whether terminfo gives a string capability (tigetstr: null when absent, -1 when not a string).
bool has_string_capability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

ColourDepth colour_depth(int terminfo_colours, std::string_view colorterm) {
    if (terminfo_colours < kFewestColours) {
        return ColourDepth::Monochrome;
    }
    if (names_true_colour(colorterm)) {
        return ColourDepth::TrueColour;
    }
    return terminfo_colours >= kPaletteColours ? ColourDepth::Colours256 : ColourDepth::Colours16;
}

ColourDepth probe_terminal(int fd) {
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') {
        throw TerminalError("TERM is not set, so the terminal is unknown");
    }
    const std::string shown = shown_text(term);
    int status = 0;
    if (setupterm(term, fd, &status) != OK) {
        throw TerminalError("the terminal TERM=" + shown + " is unknown to terminfo");
    }
    const bool places_cursor = has_string_capability("cup");
    const int colours = tigetnum("colors");
    del_curterm(cur_term);
    if (!places_cursor) {
        throw TerminalError("the terminal TERM=" + shown + " cannot place the cursor");
    }
    const char* colorterm = std::getenv("COLORTERM");
    return colour_depth(colours, colorterm == nullptr ? "" : colorterm);
}

}  // namespace garvok
