#include "platform/hosts/terminal/too_small_request.h"

#include <algorithm>
#include <charconv>

namespace garvok {

namespace {

constexpr std::size_t kParagraphs = 3;

// Wraps `text` at `width` columns, word by word at its blanks (a word longer than a line is
// cut): the lines as parts of `text`, as many as `out` holds; returns how many lines there are.
std::size_t wrap(std::string_view text, int width, std::span<std::string_view> out) {
    const auto most = static_cast<std::size_t>(width);
    std::size_t count = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        if (at == text.size()) {
            return count;
        }
        std::size_t end = at;
        for (std::size_t word = at; word < text.size();) {
            const std::size_t word_end = std::min(text.find(' ', word), text.size());
            if (word_end - at > most) {
                break;
            }
            end = word_end;
            word = word_end + 1;
        }
        if (end == at) {
            end = at + most;
        }
        if (count < out.size()) {
            out[count] = text.substr(at, end - at);
        }
        ++count;
        at = end;
    }
}

// The length of the longest word.
int longest_word(std::string_view text) {
    std::size_t longest = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        longest = std::max(longest, end - at);
        at = end + 1;
    }
    return static_cast<int>(longest);
}

// The narrowest width up to `width` that wraps `text` into as few lines as `width` does, and
// cuts no word that `width` leaves whole: lines of even length rather than a long one and a
// short one.
int even_width(std::string_view text, int width) {
    const std::size_t fewest = wrap(text, width, {});
    const int least = std::min(width, longest_word(text));
    int narrowest = width;
    while (narrowest > least && wrap(text, narrowest - 1, {}) == fewest) {
        --narrowest;
    }
    return narrowest;
}

}  // namespace

void TooSmallRequest::lay_out(TerminalSize area, TerminalSize terminal) {
    count_ = 0;
    if (area.columns <= 0 || area.rows <= 0) {
        return;
    }
    // "This one is 60_x_20.": the size there is.
    constexpr std::string_view kSizeStart = "This one is ";
    char* out = std::copy(kSizeStart.begin(), kSizeStart.end(), size_text_.begin());
    out = std::to_chars(out, size_text_.end(), terminal.columns).ptr;
    out = std::copy_n("_x_", 3, out);
    out = std::to_chars(out, size_text_.end(), terminal.rows).ptr;
    *out++ = '.';
    const std::array<std::string_view, kParagraphs> paragraphs = {
        kWayOut, kNeeded, std::string_view(size_text_.data(), out)};

    std::array<int, kParagraphs> widths{};
    std::array<std::size_t, kParagraphs> counts{};
    for (std::size_t i = 0; i < kParagraphs; ++i) {
        widths[i] = even_width(paragraphs[i], area.columns);
        counts[i] = wrap(paragraphs[i], widths[i], {});
    }
    const auto rows = static_cast<std::size_t>(area.rows);
    counts[0] = std::min(counts[0], std::min(rows, kMostLines));
    std::size_t shown = 1;
    std::size_t used = counts[0];
    while (shown < kParagraphs && used + counts[shown] <= rows &&
           used + counts[shown] <= kMostLines) {
        used += counts[shown++];
    }
    const std::size_t gap = used + shown - 1 <= rows ? 1 : 0;
    int row = static_cast<int>(rows - (used + gap * (shown - 1))) / 2;
    for (std::size_t i = 0; i < shown; ++i) {
        std::array<std::string_view, kMostLines> wrapped{};
        wrap(paragraphs[i], widths[i], wrapped);
        for (std::size_t line = 0; line < counts[i]; ++line) {
            const auto length = static_cast<int>(wrapped[line].size());
            lines_[count_++] = {row++, (area.columns - length) / 2, wrapped[line]};
        }
        row += static_cast<int>(gap);
    }
}

}  // namespace garvok
