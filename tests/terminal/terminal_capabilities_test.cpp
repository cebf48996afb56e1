/*
 * Checks what the program concludes about its terminal from the environment: the colour depth,
 * whether Alt comes in the eighth bit, and whether the locale is UTF-8. Apart from the first test,
 * which calls colour_depth() with plain values, each test sets variables and then calls the code
 * that reads them. Two fixtures save those variables before a test and put them back after it,
 * since the environment is shared by the whole process. Refusals arrive as a TerminalError, whose
 * full text is compared.
 */
#include "platform/hosts/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace garvok {
namespace {

TEST(TerminalColours, DepthFollowsTerminfoThenColorterm) {
    struct Case {
        int colours;
        const char* colorterm;
        ColourDepth depth;
    };
    // The pairs 7 and 8, and 255 and 256, stand on either side of a limit. From 8 colours up,
    // "truecolor" or "24bit" lifts the depth to true colour; the match is exact, so "TRUECOLOR"
    // and "yes" leave it to the number of colours.
    const Case cases[] = {
        {-1, "", ColourDepth::Monochrome},          // no colours capability (vt100)
        {2, "truecolor", ColourDepth::Monochrome},  // the emulator's claim does not count
        {7, "", ColourDepth::Monochrome},          {8, "", ColourDepth::Colours16},
        {16, "", ColourDepth::Colours16},          {255, "", ColourDepth::Colours16},
        {256, "", ColourDepth::Colours256},        {8, "truecolor", ColourDepth::TrueColour},
        {256, "24bit", ColourDepth::TrueColour},   {256, "TRUECOLOR", ColourDepth::Colours256},
        {256, "yes", ColourDepth::Colours256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colour_depth(c.colours, c.colorterm), c.depth)
            << c.colours << " colours, COLORTERM=" << c.colorterm;
    }
}

// The real terminfo database, as Debian's ncurses-base installs it.
class TerminfoProbe : public ::testing::Test {
protected:
    // The values are copied because a later setenv() may change what getenv() pointed to. An unset
    // variable is kept as nullopt, apart from one set to an empty text, so that TearDown() can
    // unset it again.
    void SetUp() override {
        const char* term = std::getenv("TERM");
        const char* colorterm = std::getenv("COLORTERM");
        saved_term_ = term ? std::optional<std::string>(term) : std::nullopt;
        saved_colorterm_ = colorterm ? std::optional<std::string>(colorterm) : std::nullopt;
    }
    void TearDown() override {
        restore("TERM", saved_term_);
        restore("COLORTERM", saved_colorterm_);
    }

public:
    // Public so that LocaleCheck, which does not derive from this fixture, can use it too.
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

protected:
    // Leaves TERM as it set it; TearDown() puts it back. Only a TerminalError becomes text:
    // another exception leaves the function and fails the test.
    static std::string refusal(const char* term) {
        if (term == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", term, 1);
        }
        try {
            probe_terminal(-1);
        } catch (const TerminalError& error) {
            return error.what();
        }
        return "accepted";
    }

private:
    std::optional<std::string> saved_term_;
    std::optional<std::string> saved_colorterm_;
};

// One process probes four times with changed variables, so each probe must read them anew. The
// second and third differ only in COLORTERM: with it xterm-256color has true colour, without it
// 256 colours.
TEST_F(TerminfoProbe, ReadsColoursOfKnownTerminals) {
    setenv("COLORTERM", "truecolor", 1);
    setenv("TERM", "vt100", 1);
    EXPECT_EQ(probe_terminal(-1), ColourDepth::Monochrome);
    setenv("TERM", "xterm-256color", 1);
    EXPECT_EQ(probe_terminal(-1), ColourDepth::TrueColour);
    unsetenv("COLORTERM");
    EXPECT_EQ(probe_terminal(-1), ColourDepth::Colours256);
    setenv("TERM", "linux", 1);
    EXPECT_EQ(probe_terminal(-1), ColourDepth::Colours16);
}

// XTERM_VERSION is not among the variables the fixture saves, so the test does it. The checks are
// EXPECT and not ASSERT, which would return at a failure and skip the restore at the end.
TEST_F(TerminfoProbe, OnlyXtermItselfSendsAltInTheEighthBit) {
    const char* xterm = std::getenv("XTERM_VERSION");
    const std::optional<std::string> saved =
        xterm ? std::optional<std::string>(xterm) : std::nullopt;
    setenv("XTERM_VERSION", "XTerm(379)", 1);
    setenv("TERM", "xterm-256color", 1);
    EXPECT_TRUE(sends_alt_in_eighth_bit(-1));
    setenv("TERM", "screen", 1);  // a meta key, but no meta mode: ESC before the key
    EXPECT_FALSE(sends_alt_in_eighth_bit(-1));
    setenv("TERM", "linux", 1);
    EXPECT_FALSE(sends_alt_in_eighth_bit(-1));
    // Another terminal that gives itself xterm's TERM.
    unsetenv("XTERM_VERSION");
    // The same TERM as in the first case, which was accepted: only the missing XTERM_VERSION makes
    // the difference.
    setenv("TERM", "xterm-256color", 1);
    EXPECT_FALSE(sends_alt_in_eighth_bit(-1));
    restore("XTERM_VERSION", saved);
}

TEST_F(TerminfoProbe, RefusesTerminalsThatCannotPlay) {
    EXPECT_EQ(refusal("dumb"), "the terminal TERM=dumb cannot place the cursor");
    EXPECT_EQ(refusal("no-such-terminal"),
              "the terminal TERM=no-such-terminal is unknown to terminfo");
    // Shown as every foreign text is: escaped, and cut after 80 characters.
    EXPECT_EQ(refusal("bad\x1b[2Jname"),
              "the terminal TERM=bad\\x1b[2Jname is unknown to terminfo");
    // Of the 100,000 characters 80 are shown, then three dots, so a huge TERM cannot flood the
    // message.
    EXPECT_EQ(refusal(std::string(100'000, 'x').c_str()),
              "the terminal TERM=" + std::string(80, 'x') + "... is unknown to terminfo");
    EXPECT_EQ(refusal(""), "TERM is not set, so the terminal is unknown");
    EXPECT_EQ(refusal(nullptr), "TERM is not set, so the terminal is unknown");
}

// The locale's variables as a test sets them, put back afterwards.
class LocaleCheck : public ::testing::Test {
protected:
    // In the order POSIX gives them, the first that is set and not empty deciding. saved_ and the
    // values in verdict() go by the same indices.
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_CTYPE", "LANG"};
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            TerminfoProbe::restore(kNames[i], saved_[i]);
        }
    }
    // With LC_ALL, LC_CTYPE and LANG as given (none: unset): the refusal, or "accepted".
    static std::string verdict(const char* lc_all, const char* lc_ctype, const char* lang) {
        const std::array<const char*, 3> values = {lc_all, lc_ctype, lang};
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            // Used here to set the variables: nullopt unsets one, so nothing from the caller's own
            // environment or an earlier verdict() has a say.
            TerminfoProbe::restore(
                kNames[i], values[i] ? std::optional<std::string>(values[i]) : std::nullopt);
        }
        try {
            require_utf8_terminal();
        } catch (const TerminalError& error) {
            return error.what();
        }
        return "accepted";
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleCheck, ATerminalNotInUtf8IsRefusedNamingTheVariableThatSaysSo) {
    // With a null locale setlocale() only asks. The answer is copied, as a later call may
    // overwrite the text it points to.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(verdict(nullptr, nullptr, "C.UTF-8"), "accepted");
    EXPECT_EQ(verdict(nullptr, nullptr, "C.utf8"), "accepted");
    EXPECT_EQ(verdict("", "", "C.UTF-8"), "accepted") << "empty ones count as unset";
    // LC_CTYPE outranks LANG, so LANG=C does no harm here; further down LC_CTYPE=C is refused in
    // spite of a UTF-8 LANG.
    EXPECT_EQ(verdict(nullptr, "C.UTF-8", "C"), "accepted");
    // Not installed here, but named UTF-8: as a Mac's ssh sends it, for a terminal in UTF-8.
    EXPECT_EQ(verdict(nullptr, "UTF-8", nullptr), "accepted");
    EXPECT_EQ(verdict(nullptr, nullptr, "xx_XX.UTF-8"), "accepted");
    EXPECT_EQ(verdict(nullptr, nullptr, "C"),
              "the terminal is not in UTF-8 (LANG=C); set a UTF-8 locale such as C.UTF-8");
    EXPECT_EQ(verdict(nullptr, nullptr, nullptr),
              "the terminal is not in UTF-8 (LANG is not set); set a UTF-8 locale such as C.UTF-8");
    // LC_ALL decides over two UTF-8 values below it, and the message names LC_ALL, the one the
    // user has to change.
    EXPECT_EQ(verdict("POSIX", "C.UTF-8", "C.UTF-8"),
              "the terminal is not in UTF-8 (LC_ALL=POSIX); set a UTF-8 locale such as C.UTF-8");
    EXPECT_EQ(verdict(nullptr, "C", "C.UTF-8"),
              "the terminal is not in UTF-8 (LC_CTYPE=C); set a UTF-8 locale such as C.UTF-8");
    EXPECT_EQ(verdict(nullptr, nullptr, "xx_XX.ISO-8859-1"),
              "the terminal is not in UTF-8 (LANG=xx_XX.ISO-8859-1); set a UTF-8 locale such as "
              "C.UTF-8");
    EXPECT_EQ(verdict(nullptr, nullptr, "C\x1b]2;x"),
              "the terminal is not in UTF-8 (LANG=C\\x1b]2;x); set a UTF-8 locale such as "
              "C.UTF-8");
    // The check may not leave another locale set, whichever of the verdicts above it reached.
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before) << "the program's locale changed";
}

}  // namespace
}  // namespace garvok
