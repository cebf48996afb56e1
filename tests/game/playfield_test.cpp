// The match set-up and the playfield every run starts from.

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "game/steps.h"
#include "tests/support/first_difference.h"
#include "tests/support/game_rig.h"

namespace garvok::test {
namespace {

// The playfield's rows of text as the player sees them, a character a cell: the words white on
// dark cells, a blank a dark cell, and '.' a cell that shows the playfield instead.
struct TextRow {
    int row;
    std::string_view cells;
};

constexpr std::array<TextRow, 6> kTextRows = {{
    {3, "...Garvok:..................Driver:....."},
    {19, "........................Press Space ...."},
    {20, "........................Bar to switch..."},
    {21, "........................lanes .........."},
    {23, "........................Press ESC ......"},
    {24, "........................to exit ........"},
}};

// What the cell at row and column (1-based) shows: its character, or '.' for the playfield.
char cell_shows(int row, int column) {
    for (const TextRow& text : kTextRows) {
        if (text.row == row) {
            return text.cells[static_cast<std::size_t>(column - 1)];
        }
    }
    return '.';
}

bool in_text(int x, int y) {
    return cell_shows(y / 8 + 1, x / 8 + 1) != '.';
}

// The playfield away from the labels, from its description: the frame with its right side at
// column 318 (column 319 stays background), the two light cyan panels, the road edges and ten
// centre dashes of 11 pixels.
std::uint8_t expected_pixel(int x, int y) {
    const bool frame = x <= 318 && (x == 0 || x == 318 || y == 0 || y == 199);
    const bool edge = x == 100 || x == 180;
    const bool dash = x == 140 && y >= 4 && y <= 194 && (y - 4) % 20 <= 10;
    if (frame || edge || dash) {
        return 3;
    }
    const bool left_panel = x >= 5 && x <= 95 && y >= 4 && y <= 195;
    const bool right_panel = x >= 185 && x <= 313 && y >= 4 && y <= 195;
    return left_panel || right_panel ? 1 : 0;
}

TEST(MatchSetup, SetsTheColoursTheTauntsAndTheStripe) {
    GameRig rig;
    ASSERT_EQ(start_match(rig.game), Step::StartRun);
    EXPECT_TRUE(rig.display.in_graphics_mode());
    EXPECT_EQ(rig.display.graphics_background(), 8);
    EXPECT_EQ(rig.display.graphics_palette(), 1);
    constexpr std::array<std::string_view, 7> kTaunts = {
        "Go out!",        "I hate you!", "I'll defeat you!", "See you soon!",
        "See you later!", "Bye!",        "Goodbye!"};
    for (std::size_t i = 0; i < kTaunts.size(); ++i) {
        EXPECT_EQ(rig.game.state.taunts[i], kTaunts[i]) << "taunt " << i;
    }
    // Built after the clear: the construction screen is gone and the stripe is 1 x 193.
    const Picture blank{};
    EXPECT_TRUE(same_pixels(blank, picture_of(rig.display)));
    EXPECT_EQ(rig.game.images.stripe_image[0], 2);
    EXPECT_EQ(rig.game.images.stripe_image[1], 193);
    EXPECT_EQ(rig.game.images.car_image[0], 58);  // the car was built: 29 pixels wide
    EXPECT_EQ(rig.game.images.animal_image[0], 66);
}

class Playfield : public ::testing::Test {
protected:
    void SetUp() override {
        rig.display.set_graphics_mode();
        rig.game.state.car_x = 147;  // wherever the last run left it
        rig.game.state.car_y = 57;
        ASSERT_EQ(start_run(rig.game), Step::TrafficLoop);
    }
    GameRig rig;
};

TEST_F(Playfield, EveryPixelAwayFromTheTextIsAsDrawn) {
    int wrong = 0;
    for (int y = 0; y < Display::kHeight; ++y) {
        for (int x = 0; x < Display::kWidth; ++x) {
            if (!in_text(x, y) && rig.display.pixel(x, y) != expected_pixel(x, y)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is "
                              << int{rig.display.pixel(x, y)} << ", expected "
                              << int{expected_pixel(x, y)};
                if (++wrong == 10) {
                    return;
                }
            }
        }
    }
}

TEST_F(Playfield, TheTextRowsShowTheirWordsAsWhiteGlyphsOnDarkCells) {
    for (const TextRow& text : kTextRows) {
        ASSERT_EQ(text.cells.size(), 40u) << "row " << text.row;
        for (int column = 1; column <= 40; ++column) {
            const char shown = text.cells[static_cast<std::size_t>(column - 1)];
            if (shown != '.') {
                EXPECT_TRUE(cells_show(rig.display, text.row, column, std::string_view(&shown, 1)))
                    << "row " << text.row << ", column " << column << ": '" << shown << "'";
            }
        }
    }
}

TEST_F(Playfield, PutsTheCarBackInTheLeftLaneAtTheBottom) {
    EXPECT_EQ(rig.game.state.car_x, 105);
    EXPECT_EQ(rig.game.state.car_y, 105);
}

}  // namespace
}  // namespace garvok::test
