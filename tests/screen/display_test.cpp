// The screen services: modes, colours, printing and the boxes, and misuse raising error 5
// before anything changes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace garvok {
namespace {

// Reads `length` character codes from one row, starting at `column`; rows and columns count from 1
// and colours are ignored. It does not wrap, so callers keep column + length - 1 within the
// current mode's width.
std::string row_text(const Display& display, int row, int column, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c) {
        text += static_cast<char>(display.cell(row, c).character);
    }
    return text;
}

// Starts from 80 columns so that a call that fell back to 40 would fail the first check. The
// graphics screen has no 80-column count to keep, so the same call after it gives 40.
TEST(TextModes, OmittedColumnCountKeepsTheCurrentOneAndIsFortyAfterGraphics) {
    Display display;
    display.set_text_mode(80);
    display.set_text_mode();
    EXPECT_EQ(display.columns(), 80);
    display.set_graphics_mode();
    display.set_text_mode();
    EXPECT_EQ(display.columns(), 40);
    EXPECT_FALSE(display.in_graphics_mode());
}

// Sets foreground 14, background 1 and border 4, all different from the grey on black expected
// later, so a value left over from before the change shows up. Printing "kept" also moves the
// cursor to column 5, which makes the final check for row 1, column 1 a real one.
TEST(TextModes, ChangingModeClearsInGreyOnBlackButTheSameModeChangesNothing) {
    Display display;
    display.set_text_mode(40);
    display.set_text_colours(14, 1, 4);
    display.print_text("kept", false);
    display.set_text_mode(40);
    EXPECT_EQ(row_text(display, 1, 1, 4), "kept");
    EXPECT_EQ(display.text_foreground(), 14);

    display.set_text_mode(80);
    EXPECT_EQ(row_text(display, 1, 1, 4), "    ");
    EXPECT_EQ(display.text_foreground(), 7);
    EXPECT_EQ(display.text_background(), 0);
    EXPECT_EQ(display.border_colour(), 0);
    EXPECT_EQ(display.cursor_row(), 1);
    EXPECT_EQ(display.cursor_column(), 1);
}

// The clear has to store the current colours in the cells along with the blanks. ASSERT rather
// than EXPECT ends the test at the first wrong cell instead of reporting the whole screen.
TEST(TextModes, ClearFillsEveryRowInTheTextColours) {
    Display display;
    display.set_text_mode(40);
    display.set_text_colours(15, 2, 0);
    display.clear_screen();
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= 40; ++column) {
            const TextCell& cell = display.cell(row, column);
            ASSERT_EQ(cell.character, ' ');
            ASSERT_EQ(cell.foreground, 15);
            ASSERT_EQ(cell.background, 2);
        }
    }
}

// One print starting at row 5, column 6. `row` and `column` say where `text` must begin, and the
// cursor fields say where the next print would start. For a number, `text` includes its sign place
// and trailing space.
struct PrintCase {
    std::function<void(Display&)> print;
    int row;
    int column;
    std::string text;
    int cursor_row;
    int cursor_column;
};

// A number takes a leading space, or a minus sign if negative, then a trailing space, and ends the
// line, so the cursor goes to row 6, column 1. Text ends the line only when the second argument is
// true: "Press ESC " has 10 characters and leaves the cursor at 6 + 10 = 16. -32768 and 32767 are
// the two ends of the 16-bit range.
TEST(Printing, TextAndNumbersLandAtTheCursor) {
    const std::vector<PrintCase> cases = {
        {[](Display& d) { d.print_number(7); }, 5, 6, " 7 ", 6, 1},
        {[](Display& d) { d.print_number(-7); }, 5, 6, "-7 ", 6, 1},
        {[](Display& d) { d.print_number(0); }, 5, 6, " 0 ", 6, 1},
        {[](Display& d) { d.print_number(-32768); }, 5, 6, "-32768 ", 6, 1},
        {[](Display& d) { d.print_number(32767); }, 5, 6, " 32767 ", 6, 1},
        {[](Display& d) { d.print_text("Press ESC ", false); }, 5, 6, "Press ESC ", 5, 16},
        {[](Display& d) { d.print_text("Garvok:", true); }, 5, 6, "Garvok:", 6, 1},
    };
    for (const PrintCase& c : cases) {
        Display display;
        display.set_text_mode(40);
        display.locate(5, 6);
        c.print(display);
        EXPECT_EQ(row_text(display, c.row, c.column, static_cast<int>(c.text.size())), c.text);
        // The cells on both sides must still be blank, which catches a print that begins a column
        // early or writes too much. The case's column must be at least 2 for the left neighbour to
        // exist.
        EXPECT_EQ(display.cell(c.row, c.column - 1).character, ' ') << c.text;
        EXPECT_EQ(display.cell(c.row, c.column + static_cast<int>(c.text.size())).character, ' ')
            << c.text;
        EXPECT_EQ(display.cursor_row(), c.cursor_row) << c.text;
        EXPECT_EQ(display.cursor_column(), c.cursor_column) << c.text;
    }
}

TEST(Printing, TextWrapsPastTheLastColumnAndTheLastRowScrolls) {
    Display display;
    display.set_text_mode(40);
    // From column 39, "a" and "b" fill columns 39 and 40 and "c" wraps to row 24, column 1; ending
    // that line puts the cursor on row 25 without a scroll.
    display.locate(23, 39);
    display.print_text("abc", true);
    EXPECT_EQ(row_text(display, 23, 39, 2), "ab");
    EXPECT_EQ(row_text(display, 24, 1, 1), "c");
    EXPECT_EQ(display.cursor_row(), 25);
    display.print_text("last", true);  // ending the line on row 25 scrolls
    // The scroll moves each line up by one: "ab" from row 23 to 22, "c" from 24 to 23 and "last"
    // from 25 to 24. The cursor stays on row 25, now at its first column.
    EXPECT_EQ(row_text(display, 22, 39, 2), "ab");
    EXPECT_EQ(row_text(display, 23, 1, 1), "c");
    EXPECT_EQ(row_text(display, 24, 1, 4), "last");
    EXPECT_EQ(display.cursor_row(), 25);
    EXPECT_EQ(display.cursor_column(), 1);
}

TEST(Printing, GraphicsCellsReplaceAllSixtyFourPixels) {
    Display display;
    display.set_graphics_mode();
    // Pixel value 1 differs from both the 3 of a lit text pixel and the 0 of an unlit one, so a
    // pixel that printing skipped would be noticed.
    display.fill_box(0, 0, 319, 199, 1);
    display.locate(3, 4);
    display.print_text("\xDB ", false);  // a full block, then a blank
    // Row 3 covers y = (3 - 1) * 8 = 16 to 23 and column 4 covers x = (4 - 1) * 8 = 24 to 31; the
    // blank lies 8 pixels further right. The blank must write zeros over the fill, not leave it
    // showing.
    for (int y = 16; y < 24; ++y) {
        for (int x = 24; x < 32; ++x) {
            ASSERT_EQ(display.pixel(x, y), 3) << x << "," << y;
            ASSERT_EQ(display.pixel(x + 8, y), 0) << x + 8 << "," << y;
        }
    }
    // One pixel just outside the two cells on the left, right, top and bottom keeps the fill, so
    // printing stays within its cells.
    EXPECT_EQ(display.pixel(23, 16), 1);
    EXPECT_EQ(display.pixel(40, 16), 1);
    EXPECT_EQ(display.pixel(24, 15), 1);
    EXPECT_EQ(display.pixel(24, 24), 1);
}

// The characters that print_text drew on the graphics screen, for a host that shows them as
// characters: each as long as its pixels still show it, scrolled with the screen, none after a
// clear or in a text mode.
TEST(Printing, GraphicsCellsKeepTheCharacterDrawnWhileItsPixelsShowIt) {
    Display display;
    display.set_graphics_mode();
    display.fill_box(0, 0, 319, 199, 1);
    EXPECT_EQ(display.character_shown(3, 4), std::nullopt) << "nothing printed";
    display.locate(3, 4);
    display.print_text("Go!", false);
    EXPECT_EQ(display.character_shown(3, 4), 'G');
    EXPECT_EQ(display.character_shown(3, 6), '!');
    EXPECT_EQ(display.character_shown(3, 7), std::nullopt);
    display.write_pixel(24, 16, 2);  // a pixel of the G's cell, in another colour
    EXPECT_EQ(display.character_shown(3, 4), std::nullopt);
    display.write_pixel(24, 16, 0);  // as the G drew it again
    // The answer depends on what the pixels show now, not on whether the cell was written over
    // since. Restoring the one changed pixel is enough to bring the character back.
    EXPECT_EQ(display.character_shown(3, 4), 'G');
    display.fill_box(32, 16, 39, 23, 3);  // over the o
    EXPECT_EQ(display.character_shown(3, 5), std::nullopt);
    display.locate(3, 5);
    display.print_text(" ", false);  // a blank printed over it
    // A printed blank counts as a character, unlike a cell where nothing was printed, which gives
    // no value.
    EXPECT_EQ(display.character_shown(3, 5), ' ');

    // Ending a line on the last row scrolls the characters with the pixels.
    display.locate(25, 1);
    display.print_text("end", true);
    EXPECT_EQ(display.character_shown(24, 1), 'e');
    // The G moves up from row 3 to row 2 with its pixels. The row that the scroll brings in at the
    // bottom has blank pixels but no character, since nothing was printed there.
    EXPECT_EQ(display.character_shown(2, 4), 'G');
    EXPECT_EQ(display.character_shown(25, 1), std::nullopt);
    EXPECT_EQ(display.character_shown(0, 1), std::nullopt) << "outside the screen";
    EXPECT_EQ(display.character_shown(1, 41), std::nullopt) << "outside the screen";

    display.clear_screen();
    EXPECT_EQ(display.character_shown(2, 4), std::nullopt) << "after a clear";
    display.locate(1, 1);
    display.print_text("a", false);
    display.set_text_mode();
    EXPECT_EQ(display.character_shown(1, 1), std::nullopt) << "in a text mode";
    // Going back to graphics must not revive the "a" printed before the text mode, so the
    // characters do not outlive the mode they were drawn in.
    display.set_graphics_mode();
    EXPECT_EQ(display.character_shown(1, 1), std::nullopt) << "after the mode began anew";
}

TEST(Boxes, BoxAndFillIncludeBothCornersAndLeaveThePenAtTheSecond) {
    Display display;
    display.set_graphics_mode();
    // The right side is at 318 rather than 319, which leaves one column free to show a box drawn
    // too wide.
    display.draw_box(0, 0, 318, 199);
    for (int y = 0; y < Display::kHeight; ++y) {
        EXPECT_EQ(display.pixel(0, y), 3);
        EXPECT_EQ(display.pixel(318, y), 3);
        EXPECT_EQ(display.pixel(319, y), 0);
    }
    EXPECT_EQ(display.pixel(1, 1), 0);
    EXPECT_EQ(display.pen().pen_x, 318);
    EXPECT_EQ(display.pen().pen_y, 199);

    // The pen ends at the second corner as given, (185, 4), even though that is the upper left
    // one. Sorting the corners for the fill must not change where the pen goes.
    display.fill_box(313, 195, 185, 4, 1);  // corners in either order
    EXPECT_EQ(display.pixel(185, 4), 1);
    EXPECT_EQ(display.pixel(313, 195), 1);
    EXPECT_EQ(display.pixel(184, 4), 0);
    EXPECT_EQ(display.pixel(314, 195), 0);
    EXPECT_EQ(display.pixel(185, 3), 0);
    EXPECT_EQ(display.pen().pen_x, 185);
    EXPECT_EQ(display.pen().pen_y, 4);
    EXPECT_EQ(display.pen().draw_colour, 1);

    // Clipping limits the pixels and not the pen, which still moves to the off-screen corner.
    display.fill_box(-50, -50, -10, -10, 2);  // wholly off the screen: nothing, no error
    EXPECT_EQ(display.pen().pen_x, -10);
}

TEST(Graphics, ClearResetsThePenAndColoursFollowThePalette) {
    Display display;
    display.set_graphics_mode();
    // Moves the pen and makes 2 the drawing colour, so that the clear has something to reset.
    // Pixel (2, 3), checked below, lies in the middle of this diagonal.
    display.draw_line(1, 2, 3, 4, 2);
    display.pen().scale = 8;
    display.clear_screen();
    const PenState& pen = display.pen();
    EXPECT_EQ(pen.pen_x, 160);
    EXPECT_EQ(pen.pen_y, 100);
    EXPECT_EQ(pen.frac_x, 128);
    EXPECT_EQ(pen.scale, 0);
    EXPECT_EQ(pen.draw_colour, 3);
    EXPECT_EQ(display.pixel(2, 3), 0);

    // Pixel value 0 and the border show the background colour itself. The background also affects
    // the brightness of the others: in palette 1, value 3 shows as 15 with background 8 but as 7
    // with background 0.
    display.set_graphics_colours(8, 1);
    EXPECT_EQ(display.colour_of_pixel_value(0), 8);   // dark grey
    EXPECT_EQ(display.colour_of_pixel_value(1), 11);  // light cyan
    EXPECT_EQ(display.colour_of_pixel_value(2), 13);  // light magenta
    EXPECT_EQ(display.colour_of_pixel_value(3), 15);  // bright white
    EXPECT_EQ(display.border_colour(), 8);
    display.set_graphics_colours(0, 1);
    EXPECT_EQ(display.colour_of_pixel_value(3), 7);
}

// A call that must be refused, run on a display already prepared for its mode; `what` names it in
// failure messages.
struct Misuse {
    const char* what;
    std::function<void(Display&)> call;
};

TEST(Misuse, RaisesIllegalFunctionCallBeforeChangingAnything) {
    const std::vector<Misuse> text_mode_misuse = {
        {"a line in text mode", [](Display& d) { d.draw_line(0, 0, 1, 1); }},
        {"a box in text mode", [](Display& d) { d.draw_box(0, 0, 1, 1); }},
        {"a filled box in text mode", [](Display& d) { d.fill_box(0, 0, 1, 1); }},
        {"graphics colours in text mode", [](Display& d) { d.set_graphics_colours(8, 1); }},
        {"row 26", [](Display& d) { d.locate(26, 1); }},
        {"column 41 of 40", [](Display& d) { d.locate(1, 41); }},
        {"row 0", [](Display& d) { d.locate(0, 1); }},
        {"a 60-column mode", [](Display& d) { d.set_text_mode(60); }},
        {"foreground 16", [](Display& d) { d.set_text_colours(16, 0, 0); }},
        {"border -1", [](Display& d) { d.set_text_colours(7, 0, -1); }},
    };
    // The prepared colours, column count and cursor are checked again after the call, so a partial
    // change shows. "border -1" passes a valid foreground of 7, yet 14 must remain: all arguments
    // have to be checked before the first is stored.
    for (const Misuse& m : text_mode_misuse) {
        Display display;
        display.set_text_mode(40);
        display.set_text_colours(14, 1, 2);
        display.locate(3, 3);
        display.print_text("x", false);
        // Caught by hand because the error's number and text are checked too. ADD_FAILURE does not
        // end the test, so the state checks below and the remaining cases still run.
        try {
            m.call(display);
            ADD_FAILURE() << m.what << " raised nothing";
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.number(), 5) << m.what;
            EXPECT_STREQ(error.what(), "Illegal function call");
        }
        EXPECT_EQ(display.columns(), 40) << m.what;
        EXPECT_EQ(display.text_foreground(), 14) << m.what;
        EXPECT_EQ(display.border_colour(), 2) << m.what;
        EXPECT_EQ(display.cursor_column(), 4) << m.what;
        EXPECT_EQ(display.cell(3, 3).character, 'x') << m.what;
    }

    const std::vector<Misuse> graphics_misuse = {
        {"text colours in graphics mode", [](Display& d) { d.set_text_colours(7, 0, 0); }},
        {"palette 2", [](Display& d) { d.set_graphics_colours(8, 2); }},
        {"background 16", [](Display& d) { d.set_graphics_colours(16, 1); }},
        {"colour 256", [](Display& d) { d.draw_line(0, 0, 5, 5, 256); }},
        {"colour -1", [](Display& d) { d.fill_box(0, 0, 5, 5, -1); }},
        {"a coordinate beyond 16 bits", [](Display& d) { d.draw_box(0, 0, 40000, 5); }},
    };
    // The line leaves the pen at x = 20 with colour 2. Refused drawings start at (0, 0), and those
    // with a bad colour end at (5, 5), so these two pixels reveal drawing begun before the check.
    // Coordinates off the screen are merely clipped, but 40000 does not fit in 16 bits and raises
    // the error.
    for (const Misuse& m : graphics_misuse) {
        Display display;
        display.set_graphics_mode();
        display.set_graphics_colours(8, 1);
        display.draw_line(10, 10, 20, 10, 2);
        EXPECT_THROW(m.call(display), ServiceError) << m.what;
        EXPECT_EQ(display.graphics_background(), 8) << m.what;
        EXPECT_EQ(display.pen().pen_x, 20) << m.what;
        EXPECT_EQ(display.pen().draw_colour, 2) << m.what;
        EXPECT_EQ(display.pixel(0, 0), 0) << m.what;
        EXPECT_EQ(display.pixel(5, 5), 0) << m.what;
    }
}

TEST(Graphics, ColoursAboveThreeDrawInThree) {
    Display display;
    display.set_graphics_mode();
    // The colour is limited to 3, not cut to its low two bits: 200 & 3 is 0 and would draw nothing
    // visible. The pen keeps the limited value. A line with equal ends sets its single pixel.
    display.draw_line(0, 0, 0, 0, 200);
    EXPECT_EQ(display.pixel(0, 0), 3);
    EXPECT_EQ(display.pen().draw_colour, 3);
}

// What each service records as drawn, in the picture's pixels, starting from a screen the host
// has just looked at.
TEST(DrawnArea, EachServiceRecordsTheRectangleItDrew) {
    // `graphics` false leaves the display in its initial 80-column text mode. `drawn` holds left,
    // top, right and bottom, all inclusive, so one pixel at (7, 9) is {7, 9, 7, 9}; {} stands for
    // nothing drawn.
    struct Case {
        const char* what;
        bool graphics;
        std::function<void(Display&)> call;
        ScreenArea drawn;
    };
    // A change that alters how the existing picture looks, such as the palette or the border,
    // counts as drawing all of it, although no pixel value or cell changes. Text colours affect
    // only later output, so they record nothing.
    const Case cases[] = {
        {"a line, either way round",
         true,
         [](Display& d) { d.draw_line(30, 5, 10, 20); },
         {10, 5, 30, 20}},
        {"a line clipped to the screen",
         true,
         [](Display& d) { d.draw_line(-10, 50, 400, 50); },
         {0, 50, 319, 50}},
        {"a line wholly off the screen",
         true,
         [](Display& d) { d.draw_line(-10, -5, -1, -9); },
         {}},
        {"a box", true, [](Display& d) { d.draw_box(7, 8, 1, 2); }, {1, 2, 7, 8}},
        {"a filled box, clipped",
         true,
         [](Display& d) { d.fill_box(300, 190, 330, 210); },
         {300, 190, 319, 199}},
        {"a filled box off the screen", true, [](Display& d) { d.fill_box(-9, -9, -5, -5); }, {}},
        {"two boxes",
         true,
         [](Display& d) {
             // The record is one rectangle around everything drawn, so two separate boxes also
             // take in the untouched pixels between them.
             d.fill_box(5, 6, 7, 8);
             d.fill_box(100, 2, 101, 3);
         },
         {5, 2, 101, 8}},
        {"a pixel", true, [](Display& d) { d.write_pixel(7, 9, 1); }, {7, 9, 7, 9}},
        {"graphics text, cell by cell",
         true,
         [](Display& d) {
             d.locate(2, 3);
             d.print_text("AB", false);
         },
         {16, 8, 31, 15}},
        {"the palette", true, [](Display& d) { d.set_graphics_colours(1, 0); }, {0, 0, 319, 199}},
        {"a graphics clear", true, [](Display& d) { d.clear_screen(); }, {0, 0, 319, 199}},
        {"graphics text scrolling",
         true,
         [](Display& d) {
             // Ending the line on the last row moves the whole picture up, so the area is far
             // larger than the one cell printed.
             d.locate(25, 1);
             d.print_text("A", true);
         },
         {0, 0, 319, 199}},
        {"the pen moved, nothing drawn", true, [](Display& d) { d.locate(3, 3); }, {}},
        {"80-column text",
         false,
         [](Display& d) {
             // Column 79 starts at x = 78 * 8 = 624 and row 25 at y = 192. Filling the last cell
             // does not scroll by itself, or the whole picture would be recorded.
             d.locate(25, 79);
             d.print_text("AB", false);
         },
         {624, 192, 639, 199}},
        {"text wrapping onto the next row",
         false,
         [](Display& d) {
             // "A" lands at the right end of row 1 and "B" at the left end of row 2, so the
             // rectangle around both spans the full width and 16 pixel rows.
             d.locate(1, 80);
             d.print_text("AB", false);
         },
         {0, 0, 639, 15}},
        {"the text colours alone", false, [](Display& d) { d.set_text_colours(14, 1); }, {}},
        {"the border", false, [](Display& d) { d.set_text_colours({}, {}, 4); }, {0, 0, 639, 199}},
        {"40-column text", false, [](Display& d) { d.set_text_mode(40); }, {0, 0, 319, 199}},
        {"a text clear", false, [](Display& d) { d.clear_screen(); }, {0, 0, 639, 199}},
    };
    for (const Case& c : cases) {
        Display display;
        if (c.graphics) {
            display.set_graphics_mode();
        }
        // A new display and a mode change both record the whole picture. Without emptying that
        // record first, the area of the call under test would be lost in it.
        display.take_drawn();
        c.call(display);
        EXPECT_EQ(display.take_drawn(), c.drawn) << c.what;
        // Taking the area also resets it, so a second take with no drawing between must be empty.
        EXPECT_TRUE(display.take_drawn().empty()) << c.what << ": taken twice";
    }
}

// What was drawn before a change of mode is clipped to the picture the host now shows.
TEST(DrawnArea, AModeChangeCoversThePictureOfTheNewMode) {
    // Goes from a picture 640 pixels wide to one of 320 and back. The first step must not report
    // columns beyond 319, and the second must cover the full new width, not just the old one.
    Display display;
    EXPECT_EQ(display.take_drawn(), (ScreenArea{0, 0, 639, 199}));
    display.print_text("x", false);
    display.set_graphics_mode();
    EXPECT_EQ(display.take_drawn(), (ScreenArea{0, 0, 319, 199}));
    display.set_text_mode(80);
    EXPECT_EQ(display.take_drawn(), (ScreenArea{0, 0, 639, 199}));
}

}  // namespace
}  // namespace garvok
