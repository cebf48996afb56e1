#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/hosts/terminal/cell_composer.h"
#include "platform/hosts/terminal/cell_writer.h"
#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_cells.h"
#include "platform/machine/screen/display.h"

namespace garvok {

// The emulated screen as a terminal shows it, in character cells, and the ANSI/VT bytes that
// bring the terminal from the last update it was sent to this one: the cells composed from the
// screen (CellComposer), then written as bytes (CellWriter). Pure: the host writes the bytes.
// Every buffer is made by the constructor and resize(); an update allocates nothing.
//
// How the screen is drawn, centred, with the cells around it in the border colour:
// - graphics mode and 40-column text in a terminal of at least kExact: pixel-exact in upper
//   half blocks, each cell the pixel above as its foreground and the one below as background;
// - graphics mode in a smaller terminal: reduced to the largest 16:10 picture that fits (8 x 5
//   pixels at a time, two a cell, in half blocks too), each pixel in the colour that stands out
//   most of the block of emulated pixels it stands for (BlockColour); where that leaves a letter
//   4 x 4 pixels or fewer (up to 160 x 50 cells), the text the game printed shows as its
//   characters at their places instead: the characters of one row that make a text (words
//   apart by one blank or two) as one string in the middle of the cells their 8 x 8 pixels
//   take, the others blank;
// - text: as its characters in 80 x 25 cells, a 40-column character followed by a blank in its
//   colours; so too 40-column text in a colour terminal smaller than kExact;
// - below kSmallest: nothing but the request for a larger terminal (TooSmallRequest).
// A monochrome terminal is told no colour at all: text is its characters alone, graphics lit
// and unlit half blocks (a pixel is lit where it is not the background colour).
class TerminalPicture {
public:
    static constexpr TerminalSize kExact = CellComposer::kExact;
    static constexpr TerminalSize kSmallest = CellComposer::kSmallest;
    // A larger terminal is drawn as this size, in its middle.
    static constexpr TerminalSize kLargest{1000, 500};

    explicit TerminalPicture(ColourDepth depth);

    // The terminal's size in cells; the next update is drawn whole.
    void resize(TerminalSize size);
    // The next update is drawn whole: after anything that spoilt the terminal's screen.
    void redraw_whole();
    bool too_small() const;
    // A line shown in the row right below the picture, where the terminal leaves one free (a
    // watched recording's status, for a terminal that shows no title); empty: none. Printable
    // ASCII, cut to the picture's width.
    void set_status_line(std::string_view line);

    // The bytes for this update: only the cells that changed since the last update (all of them
    // after resize or redraw_whole), nothing when nothing changed. Valid until the next call.
    // `drawn`: the part of the screen drawn since the last update, as the display took it; the
    // rest is as the last update showed it. Without it, the whole screen is looked at.
    std::string_view update(const Display& display, const ScreenArea& drawn);
    std::string_view update(const Display& display);

    // The most bytes one update can take in a terminal of this size.
    static std::size_t largest_update_bytes(TerminalSize size);

private:
    void compose_status_line();

    TerminalSize terminal_{};
    bool whole_pending_ = true;
    std::array<char, 256> status_line_{};
    std::size_t status_length_ = 0;
    bool recompose_pending_ = false;  // the status line went: its row is the picture's border again
    CellComposer composer_;
    CellWriter writer_;
};

}  // namespace garvok
