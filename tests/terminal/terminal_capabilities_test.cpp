#include "platform/hosts/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace garvok {
namespace {

TEST(TerminalColours, DepthFollowsTerminfoThenColorterm) {
    struct Case {
        int colours;
        const char* colorterm;
        ColourDepth depth;
    };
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
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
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

TEST_F(TerminfoProbe, RefusesTerminalsThatCannotPlay) {
    EXPECT_EQ(refusal("dumb"), "the terminal TERM=dumb cannot place the cursor");
    EXPECT_EQ(refusal("no-such-terminal"),
              "the terminal TERM=no-such-terminal is unknown to terminfo");
    // Shown as every foreign text is: escaped, and cut after 80 characters.
    EXPECT_EQ(refusal("bad\x1b[2Jname"),
              "the terminal TERM=bad\\x1b[2Jname is unknown to terminfo");
    EXPECT_EQ(refusal(std::string(100'000, 'x').c_str()),
              "the terminal TERM=" + std::string(80, 'x') + "... is unknown to terminfo");
    EXPECT_EQ(refusal(""), "TERM is not set, so the terminal is unknown");
    EXPECT_EQ(refusal(nullptr), "TERM is not set, so the terminal is unknown");
}

}  // namespace
}  // namespace garvok
