/*
 * Works out from the environment and terminfo what the terminal can show and how it sends Alt.
 * probe_terminal() reads the entry that TERM names and leaves the choice of depth to
 * colour_depth(), which depends on its arguments alone. setupterm() loads the entry into the
 * global cur_term, so each function that loads one reads what it needs and frees it before
 * returning or throwing. The UTF-8 check likewise switches the process's locale for a moment and
 * puts it back.
 */
#include "platform/hosts/terminal/terminal_capabilities.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <algorithm>
#include <cctype>
#include <clocale>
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

// The variable that names the locale's character set, the first of these that is set; none:
// the C locale, ASCII.
struct LocaleVariable {
    const char* name = nullptr;
    const char* value = nullptr;
};

LocaleVariable character_set_variable() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset, so an empty LC_ALL with LANG=C.UTF-8 gives LANG.
        if (value != nullptr && value[0] != '\0') {
            return {name, value};
        }
    }
    return {};
}

std::string lower_case(std::string_view text) {
    std::string lower(text);
    // std::tolower() is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool names_utf8(std::string_view text) {
    const std::string lower = lower_case(text);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// The character set of the locale the environment names, as the C library has it; empty where
// that locale is not installed.
std::string locale_character_set() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale() call may overwrite the string that current points to.
    const std::string before = current != nullptr ? current : "C";
    std::string character_set;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        // Has to be read before the old locale is restored below, as nl_langinfo() answers for the
        // locale in force.
        character_set = nl_langinfo(CODESET);
    }
    std::setlocale(LC_CTYPE, before.c_str());
    return character_set;
}

}  // namespace

void require_utf8_terminal() {
    const std::string character_set = locale_character_set();
    const LocaleVariable variable = character_set_variable();
    // A locale that is not installed here (LC_CTYPE=UTF-8, as macOS sends it over ssh) counts
    // by its name.
    const bool utf8 = character_set.empty()
                          ? variable.value != nullptr && names_utf8(variable.value)
                          : names_utf8(character_set);
    if (utf8) {
        return;
    }
    const std::string named = variable.name != nullptr
                                  ? std::string(variable.name) + "=" + shown_text(variable.value)
                                  : "LANG is not set";
    throw TerminalError("the terminal is not in UTF-8 (" + named +
                        "); set a UTF-8 locale such as C.UTF-8");
}

bool sends_alt_in_eighth_bit(int fd) {
    const char* term = std::getenv("TERM");
    const char* xterm = std::getenv("XTERM_VERSION");
    int status = 0;
    // setupterm() stands last so that nothing is loaded, and nothing needs freeing, when a
    // variable already rules xterm out. Given a status pointer, it returns an error instead of
    // ending the program.
    if (term == nullptr || xterm == nullptr || xterm[0] == '\0' ||
        setupterm(term, fd, &status) != OK) {
        return false;
    }
    // tigetflag() gives 1 for a flag that is present, and 0 or -1 otherwise.
    const bool meta_key = tigetflag("km") > 0 && has_string_capability("smm");
    del_curterm(cur_term);
    return meta_key;
}

ColourDepth colour_depth(int terminfo_colours, std::string_view colorterm) {
    if (terminfo_colours < kFewestColours) {
        return ColourDepth::Monochrome;
    }
    // By the order of these tests, 256 colours with truecolor give TrueColour, 256 alone
    // Colours256, and 8 or 88 alone Colours16.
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
    // Without a count tigetnum() gives a negative number, which colour_depth() takes as
    // monochrome.
    const int colours = tigetnum("colors");
    // Both capabilities are read by now and the throw comes after, so the entry is freed on either
    // path.
    del_curterm(cur_term);
    if (!places_cursor) {
        throw TerminalError("the terminal TERM=" + shown + " cannot place the cursor");
    }
    const char* colorterm = std::getenv("COLORTERM");
    return colour_depth(colours, colorterm == nullptr ? "" : colorterm);
}

}  // namespace garvok
