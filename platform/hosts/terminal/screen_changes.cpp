#include "platform/hosts/terminal/screen_changes.h"

#include <algorithm>
#include <cstring>

namespace garvok {

namespace {

constexpr auto kRowBytes = static_cast<std::size_t>(Display::kWidth);

// Rows are compared eight pixels at a time, the first and last of them that differ then found
// within the eight.
constexpr std::size_t kWord = sizeof(std::uint64_t);
static_assert(kRowBytes % kWord == 0);

std::uint64_t word_at(const std::uint8_t* pixels, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, pixels + at, kWord);
    return word;
}

// The first pixel in which two rows that differ differ.
int first_difference(const std::uint8_t* a, const std::uint8_t* b) {
    std::size_t at = 0;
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
    const auto pixels = display.pixel_plane();
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
    for (int row = 1; row <= Display::kRows; ++row) {
        for (int column = 1; column <= Display::kMaxColumns; ++column) {
            cells_[static_cast<std::size_t>((row - 1) * Display::kMaxColumns + column - 1)] =
                display.cell(row, column);
        }
    }
}

bool ScreenChanges::look(const Display& display) {
    return display.in_graphics_mode() ? look_at_pixels(display) : look_at_text(display);
}

bool ScreenChanges::look_at_pixels(const Display& display) {
    const auto pixels = display.pixel_plane();
    pixel_rows_.fill(Span{});
    if (std::memcmp(pixels.data(), pixels_.data(), pixels_.size()) == 0) {
        return false;
    }
    for (std::size_t y = 0; y < pixel_rows_.size(); ++y) {
        const std::uint8_t* const now = &pixels[y * kRowBytes];
        std::uint8_t* const seen = &pixels_[y * kRowBytes];
        if (std::memcmp(now, seen, Display::kWidth) == 0) {
            continue;
        }
        const int first = first_difference(now, seen);
        const int last = last_difference(now, seen);
        std::copy(now + first, now + last + 1, seen + first);
        pixel_rows_[y].cover(first, last);
    }
    return true;
}

bool ScreenChanges::look_at_text(const Display& display) {
    bool changed = false;
    for (int row = 1; row <= Display::kRows; ++row) {
        Span& span = text_rows_[static_cast<std::size_t>(row - 1)];
        span = Span{};
        for (int column = 1; column <= display.columns(); ++column) {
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
