#pragma once

#include <array>
#include <cstdint>

namespace garvok {

// The colour one pixel of a reduced picture shows for the block of emulated pixels it stands
// for: of the PC colours in the block, the one that stands out most from the picture's
// background (the farthest from it by the squared distance in RGB); of two that stand out as
// much, the one with more pixels in the block; of two as common, the lower number. So a letter
// or a line one pixel thin shows, in its own colour, rather than vanishing between the pixels
// a smaller picture leaves out; a block of background alone shows the background.
class BlockColour {
public:
    // The counts of each PC colour's pixels in one block.
    using Counts = std::array<std::uint16_t, 16>;

    explicit BlockColour(std::uint8_t background);

    std::uint8_t of(const Counts& counts) const;

private:
    // The PC colours from the one that stands out most to the background itself.
    std::array<std::uint8_t, 16> order_{};
    // Where two neighbours in that order stand out as much.
    std::array<bool, 16> ties_next_{};
};

}  // namespace garvok
