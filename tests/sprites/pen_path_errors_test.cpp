// Malformed pen-path texts, and the reference forms "X" and "=": which error each raises, with
// every command before the faulty one done and nothing after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/error.h"
#include "sprites/pen_path.h"
#include "sprites/pen_path_references.h"
#include "tests/support/first_difference.h"
#include "tests/support/sprite_pictures.h"

namespace garvok {
namespace {

// The error a text raises, or 0.
int error_of(Display& display, const std::string& text, const PenPathReferences* refs = nullptr) {
    return test::error_of([&] { draw_path(display, text, refs); });
}

struct FaultCase {
    const char* text;
    const char* done_before;  // the part of the text that takes effect before the fault
    int error;
};

// Drawing the faulty text must leave the screen and the pen exactly as drawing only the part
// before the fault does.
void expect_fault(const FaultCase& c, const PenPathReferences* refs = nullptr) {
    auto faulty = test::graphics_display();
    draw_path(*faulty, "S8BM100,100");
    auto expected = test::graphics_display();
    draw_path(*expected, "S8BM100,100");
    draw_path(*expected, c.done_before, refs);

    EXPECT_EQ(error_of(*faulty, c.text, refs), c.error) << c.text;
    EXPECT_TRUE(test::same_pixels(test::screen_copy(*expected), test::screen_copy(*faulty)))
        << c.text;
    const PenState& pen = faulty->pen();
    const PenState& wanted = expected->pen();
    EXPECT_EQ(pen.pen_x, wanted.pen_x) << c.text;
    EXPECT_EQ(pen.pen_y, wanted.pen_y) << c.text;
    EXPECT_EQ(pen.scale, wanted.scale) << c.text;
    EXPECT_EQ(pen.draw_colour, wanted.draw_colour) << c.text;
    EXPECT_EQ(pen.rotated, wanted.rotated) << c.text;
}

TEST(PenPathErrors, MalformedTextsStopAtTheFaultyCommand) {
    const std::vector<FaultCase> cases = {
        {"R3Z1", "R3", 5},  // a letter that is no command
        {"R3Q", "R3", 5},
        {"1U2", "", 5},  // a digit where a command is due
        {"-U2", "", 5},  // a sign
        {"U2+", "U2", 5},
        {"R3,U1", "R3", 5},    // a comma
        {"R3=U1", "R3", 5},    // an "="
        {"R3;;U1", "R3;", 5},  // a ";" that does not follow a number
        {"B;R1", "B", 5},
        {"C2R1\x01", "C2R1", 5},  // a control character
        {"R1\xC4U1", "R1", 5},    // a character above 127
        {"R2M5", "R2", 5},        // "M" without its comma
        {"R2M5;6", "R2", 5},
        {"R2M5,", "R2", 5},  // a number missing at the end
        {"R2M", "R2", 5},
        {"R2M+", "R2", 5},  // a sign ends the text
        {"R2M+1,-", "R2", 5},
        {"R2U-", "R2", 5},
        {"R2U+-", "R2", 5},
        {"R2TA", "R2", 5},
        {"R2TU1", "R2", 5},  // "T" without "A"
        {"R2TA361", "R2", 5},
        {"R2TA-361", "R2", 5},
        {"R2P3", "R2", 5},  // "P" without its comma
        {"R2P3,", "R2", 5},
        {"R2P", "R2", 5},
        {"R2C", "R2", 5},  // "C", "S", "A" without a number
        {"R2CU1", "R2", 5},
        {"R2S", "R2", 5},
        {"R2SR1", "R2", 5},
        {"R2A", "R2", 5},
        {"R2AR1", "R2", 5},
        {"C1R2S0R1", "C1R2", 5},  // scale 0 ...
        {"R2S-8", "R2", 5},       // ... negative ...
        {"R2S256", "R2", 5},      // ... or above 255
        {"R2A4", "R2", 5},        // "A" beyond 3
        {"R2A-1", "R2", 5},
        {"R2U12345R", "R2", 5},  // a fifth digit followed by more text
        {"R2U12345;", "R2", 5},
        {"R2U123456", "R2", 5},  // a sixth digit
        {"R2M12345,1", "R2", 5},
        {"BR2Q", "BR2", 5},         // a pending "B" already used
        {"NR2BXNAME;", "NR2B", 5},  // a name without a registry
        {"R2X", "R2", 5},           // a reference without its ";"
        {"R2XNAME", "R2", 5},
        {"R2U=", "R2", 5},
        {"R2U=STEP", "R2", 5},
    };
    for (const FaultCase& c : cases) {
        expect_fault(c);
    }
}

TEST(PenPathErrors, TextModeRefusesEveryText) {
    Display display;
    EXPECT_EQ(error_of(display, "R1"), 5);
    EXPECT_EQ(error_of(display, ""), 5);
}

TEST(PenPathErrors, ValidEdgesOfTheGrammarRaiseNothing) {
    auto display = test::graphics_display();
    for (const char* text : {"", "   \t", "S1", "S255", "A3", "TA360", "TA-360", "U12345",
                             "R0 0 0 1 2   ", "C3;", "U;"}) {
        EXPECT_EQ(error_of(*display, text), 0) << text;
    }
}

class PenPathReferenceForms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(refs.set_text("box", "R4D4L4U4"));
        ASSERT_TRUE(refs.set_text("Self", "R1XSELF;"));
        ASSERT_TRUE(refs.set_number("STEP", 2.5f));
        ASSERT_TRUE(refs.set_number("odd", 3.5f));
        ASSERT_TRUE(refs.set_number("DX", -7.0f));
        ASSERT_TRUE(refs.set_number("DY", 4.4f));
        ASSERT_TRUE(refs.set_number("HUGE", 40000.0f));
        draw_path(*display, "BM100,100");
    }

    PenPathReferences refs;
    std::unique_ptr<Display> display = test::graphics_display();
};

TEST_F(PenPathReferenceForms, NumbersRoundHalvesToEvenAndTakeSigns) {
    const std::vector<std::pair<const char*, std::pair<int, int>>> cases = {
        {"U=STEP;", {100, 98}},  // 2.5 rounds to 2
        {"U=odd;", {100, 96}},   // 3.5 rounds to 4
        {"U-=STEP;", {100, 102}},
        {"M+=DX;,=DY;", {93, 104}},      // relative: a sign before the "="
        {"M=DY;,=STEP;", {4, 2}},        // absolute
        {"U = s t e p ;R1", {101, 98}},  // blanks and case do not matter
    };
    for (const auto& [text, pen] : cases) {
        draw_path(*display, "BM100,100");
        draw_path(*display, text, &refs);
        EXPECT_EQ(display->pen().pen_x, pen.first) << text;
        EXPECT_EQ(display->pen().pen_y, pen.second) << text;
    }
}

TEST_F(PenPathReferenceForms, TextsAreDrawnInPlace) {
    draw_path(*display, "XBOX;R2xbox;", &refs);
    EXPECT_EQ(display->pen().pen_x, 102);
    EXPECT_EQ(display->pixel(104, 104), 3);
    EXPECT_EQ(display->pixel(106, 104), 3);
}

TEST_F(PenPathReferenceForms, WrongKindUnknownNameAndOverflow) {
    const std::vector<FaultCase> cases = {
        {"R1XSTEP;", "R1", 13},                                  // a number where a text is due
        {"R1U=BOX;", "R1", 13},                                  // a text where a number is due
        {"R1XNONE;", "R1", 5},                                   // no such name
        {"R1U=NONE;", "R1", 5},         {"R1U=HUGE;", "R1", 5},  // beyond 16 bits
        {"R1U=STEP;;", "R1U=STEP;", 5},
    };
    for (const FaultCase& c : cases) {
        expect_fault(c, &refs);
    }
}

TEST_F(PenPathReferenceForms, ATextReferringToItselfStopsWithError5) {
    EXPECT_EQ(error_of(*display, "XSELF;", &refs), 5);
    EXPECT_GT(display->pen().pen_x, 100);  // the levels before the limit have drawn
}

TEST(PenPathReferences, RefusesBadNamesAndAFullRegistry) {
    PenPathReferences refs;
    EXPECT_FALSE(refs.set_number("", 1.0f));
    EXPECT_FALSE(refs.set_number("TWO WORDS", 1.0f));
    EXPECT_FALSE(refs.set_number("SEMI;COLON", 1.0f));
    EXPECT_FALSE(refs.set_text(std::string(PenPathReference::kMaxNameLength + 1, 'A'), "R1"));
    for (std::size_t i = 0; i < PenPathReferences::kCapacity; ++i) {
        EXPECT_TRUE(refs.set_number("N" + std::to_string(i), 1.0f));
    }
    EXPECT_FALSE(refs.set_number("ONEMORE", 1.0f));
    EXPECT_TRUE(refs.set_text("n0", "R1"));  // replacing an existing name still works
    ASSERT_NE(refs.find("N0"), nullptr);
    EXPECT_EQ(refs.find("N0")->kind, PenPathReference::Kind::Text);
}

}  // namespace
}  // namespace garvok
