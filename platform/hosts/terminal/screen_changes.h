#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/screen/display.h"

namespace garvok {

// Which parts of the emulated screen changed since it was last looked at: a copy of the pixel
// plane and the text cells as they were then, compared with the screen now within the rectangle
// the display says was drawn since. The display's rectangle holds all of a frame's drawing, the
// car's and the Garvok's alike, and a sprite put again unchanged; comparing its rows costs a few
// microseconds, while composing what did not change would cost a frame's work and bytes.
class ScreenChanges {
public:
    // The columns from `first` to `last` of one row changed; none when first > last.
    struct Span {
        int first = 1;
        int last = 0;
        bool empty() const { return first > last; }
        // Grows to cover `from` to `to` too.
        void cover(int from, int to) {
            first = empty() ? from : std::min(first, from);
            last = empty() ? to : std::max(last, to);
        }
    };

    // A rectangle that holds the whole picture in any mode.
    static constexpr ScreenArea kEverything{0, 0, Display::kMaxColumns* Display::kCellSize - 1,
                                            Display::kHeight - 1};

    // The screen as it is now is what was seen: the next look compares with it.
    void see(const Display& display);

    // Compares the screen with what was last seen, and sees it as it is now. Returns whether
    // anything changed; what did is then in pixel_rows() (graphics mode) or text_rows() (text
    // mode). The mode and the text's columns are the same as when it was last seen. `drawn`:
    // where the screen may differ from what was seen (Display::take_drawn), looked at alone
    // when it is the display last seen; another display is looked at whole.
    bool look(const Display& display, const ScreenArea& drawn);

    // Graphics mode: the pixels that changed in each of the 200 rows.
    std::span<const Span, Display::kHeight> pixel_rows() const { return pixel_rows_; }
    // Text mode: the 1-based columns whose cells changed in each of the 25 rows (0-based).
    std::span<const Span, Display::kRows> text_rows() const { return text_rows_; }

private:
    bool look_at_pixels(const Display& display, const ScreenArea& drawn);
    bool look_at_text(const Display& display, const ScreenArea& drawn);

    const Display* seen_ = nullptr;  // the display last seen

    std::vector<std::uint8_t> pixels_ =
        std::vector<std::uint8_t>(static_cast<std::size_t>(Display::kWidth * Display::kHeight));
    std::vector<TextCell> cells_ =
        std::vector<TextCell>(static_cast<std::size_t>(Display::kRows * Display::kMaxColumns));
    std::array<Span, Display::kHeight> pixel_rows_{};
    std::array<Span, Display::kRows> text_rows_{};
};

}  // namespace garvok
