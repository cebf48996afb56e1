/*
 * Compares the emulated screen with a kept copy of its pixels and text cells, and brings the copy
 * up to date in the same pass. look() picks the pixel or the text comparison by the display's
 * mode; each fills one span per row and returns whether anything differed. see() refreshes the
 * copy alone and leaves the spans as they were. Only the given rectangle is compared, so it must
 * hold every change since the last look.
 */
#include "platform/hosts/terminal/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace garvok {

namespace {

constexpr auto kRowBytes = static_cast<std::size_t>(Display::kWidth);

// Rows are compared eight pixels at a time, the first and last of them that differ then found
// within the eight.
constexpr std::size_t kWord = sizeof(std::uint64_t);
// The searches below step by whole words from either end of a row, so it must divide evenly: the
// last word of 320 pixels starts at 312.
static_assert(kRowBytes % kWord == 0);

std::uint64_t word_at(const std::uint8_t* pixels, std::size_t at) {
    std::uint64_t word = 0;
    // Copying reads the eight bytes at any alignment; their order does not matter, as words are
    // only compared for equality.
    std::memcpy(&word, pixels + at, kWord);
    return word;
}

// The first pixel in which two rows that differ differ.
int first_difference(const std::uint8_t* a, const std::uint8_t* b) {
    std::size_t at = 0;
    // No bound is checked: the caller has made sure that the rows differ. If pixel 21 is the first
    // difference, the words at 0 and 8 match, the one at 16 stops this loop, and the next loop
    // steps from 16 to 21.
    while (word_at(a, at) == word_at(b, at)) {
        at += kWord;
    }
    while (a[at] == b[at]) {
        ++at;
    }
    return static_cast<int>(at);
}

// The last pixel in which two rows that differ differ.
int last_difference(const std::uint8_t* a, const std::uint8_t* b) {
    std::size_t at = kRowBytes - kWord;
    while (word_at(a, at) == word_at(b, at)) {
        at -= kWord;
    }
    // Goes on from the last byte of the word backwards: for a last difference at 21, in the word
    // at 16, it tries 23, 22, 21.
    at += kWord - 1;
    while (a[at] == b[at]) {
        --at;
    }
    return static_cast<int>(at);
}

bool same(const TextCell& a, const TextCell& b) {
    return a.character == b.character && a.foreground == b.foreground &&
           a.background == b.background;
}

}  // namespace

void ScreenChanges::see(const Display& display) {
    seen_ = &display;
    const auto pixels = display.pixel_plane();
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= Display::kMaxColumns; ++column) {
            cells_[static_cast<std::size_t>((row - 1) * Display::kMaxColumns + column - 1)] =
                display.cell(row, column);
        }
    }
}

bool ScreenChanges::look(const Display& display, const ScreenArea& drawn) {
    // The rectangle tells what was drawn on one display, so it cannot say where another differs
    // from the copy.
    const ScreenArea& within = &display == seen_ ? drawn : kEverything;
    seen_ = &display;
    return display.in_graphics_mode() ? look_at_pixels(display, within)
                                      : look_at_text(display, within);
}

bool ScreenChanges::look_at_pixels(const Display& display, const ScreenArea& drawn) {
    const auto pixels = display.pixel_plane();
    pixel_rows_.fill(Span{});
    if (drawn.empty()) {
        return false;
    }
    // Whole rows are compared, so only the rectangle's top and bottom are used from here on; they
    // are cut to the picture because they index into the plane.
    const int top_row = std::max(drawn.top, 0);
    const int bottom_row = std::min(drawn.bottom, Display::kHeight - 1);
    if (top_row > bottom_row) {
        return false;
    }
    const auto top = static_cast<std::size_t>(top_row);
    const auto bottom = static_cast<std::size_t>(bottom_row);
    const std::size_t from = top * kRowBytes;
    const std::size_t count = (bottom + 1) * kRowBytes - from;
    if (std::memcmp(pixels.data() + from, pixels_.data() + from, count) == 0) {
        return false;
    }
    for (std::size_t y = top; y <= bottom; ++y) {
        const std::uint8_t* const now = &pixels[y * kRowBytes];
        std::uint8_t* const seen = &pixels_[y * kRowBytes];
        if (std::memcmp(now, seen, Display::kWidth) == 0) {
            continue;
        }
        const int first = first_difference(now, seen);
        const int last = last_difference(now, seen);
        // Outside first to last the rows are already equal, so copying this stretch makes the
        // whole row match.
        std::copy(now + first, now + last + 1, seen + first);
        pixel_rows_[y].cover(first, last);
    }
    return true;
}

bool ScreenChanges::look_at_text(const Display& display, const ScreenArea& drawn) {
    text_rows_.fill(Span{});
    if (drawn.empty()) {
        return false;
    }
    // The drawn pixels' cells, 8 x 8 pixels each.
    const int first_row = std::max(drawn.top / Display::kCellSize + 1, 1);
    // Pixels count from 0 and cells from 1: a bottom of 40 gives 40 / 8 + 1 = row 6.
    const int last_row = std::min(drawn.bottom / Display::kCellSize + 1, Display::kRows);
    const int first_column = std::max(drawn.left / Display::kCellSize + 1, 1);
    const int last_column = std::min(drawn.right / Display::kCellSize + 1, display.columns());
    bool changed = false;
    for (int row = first_row; row <= last_row; ++row) {
        Span& span = text_rows_[static_cast<std::size_t>(row - 1)];
        for (int column = first_column; column <= last_column; ++column) {
            const TextCell& now = display.cell(row, column);
            TextCell& seen =
                cells_[static_cast<std::size_t>((row - 1) * Display::kMaxColumns + column - 1)];
            if (same(now, seen)) {
                continue;
            }
            seen = now;
            span.cover(column, column);
            changed = true;
        }
    }
    return changed;
}

}  // namespace garvok
