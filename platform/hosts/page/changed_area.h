#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/screen/display.h"

namespace garvok {

// The rectangle of a screen that a new picture changed, in the screen's pixels; empty (width and
// height 0) when nothing changed. The page draws only this much again.
struct ChangedArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const ChangedArea&) const = default;
};

// The smallest rectangle holding every pixel where `after` differs from `before`: two pictures
// of width x height pixels, one word each, row by row.
ChangedArea changed_area(std::span<const std::uint32_t> before,
                         std::span<const std::uint32_t> after, int width, int height);

// The same where the pictures can differ only within `drawn` (what the display says was drawn
// between them, Display::take_drawn): only that part is compared.
ChangedArea changed_area(std::span<const std::uint32_t> before,
                         std::span<const std::uint32_t> after, int width, int height,
                         const ScreenArea& drawn);

}  // namespace garvok
