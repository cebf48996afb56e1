#include "platform/hosts/terminal/cell_composer.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/machine/screen/charset.h"
#include "platform/machine/screen/screen_image.h"

namespace garvok {

namespace {

constexpr char32_t kUpperHalf = U'\u2580';
constexpr char32_t kLowerHalf = U'\u2584';
constexpr char32_t kFullBlock = U'\u2588';

}  // namespace

CellComposer::CellComposer(ColourDepth depth)
    : depth_(depth), screen_pc_(static_cast<std::size_t>(Display::kWidth * Display::kHeight)) {}

void CellComposer::resize(TerminalSize terminal, TerminalSize grid) {
    terminal_ = terminal;
    wanted_.resize(grid);
}

bool CellComposer::too_small() const {
    return terminal_.columns < kSmallest.columns || terminal_.rows < kSmallest.rows;
}

CellComposer::Area CellComposer::centred(int columns, int rows) const {
    return {(wanted_.size.columns - columns) / 2, (wanted_.size.rows - rows) / 2, columns, rows};
}

CellComposer::Layout CellComposer::layout_of(const Display& display) const {
    Layout layout;
    if (too_small()) {
        return layout;
    }
    const bool colour = depth_ != ColourDepth::Monochrome;
    layout.mode = display.mode();
    layout.columns = display.columns();
    layout.border = static_cast<std::uint8_t>(display.border_colour());
    layout.surround = colour ? layout.border : TerminalCell::kDefaultColour;
    const bool exact_fits =
        wanted_.size.columns >= kExact.columns && wanted_.size.rows >= kExact.rows;
    const bool forty_columns = screen_image_size(display).width == Display::kWidth;
    if (display.in_graphics_mode()) {
        for (std::uint8_t value = 0; value < 4; ++value) {
            layout.pixel_colours[value] =
                static_cast<std::uint8_t>(display.colour_of_pixel_value(value));
        }
    }
    if (display.in_graphics_mode() && !exact_fits) {
        // The largest picture of 8 x 5 pixels at a time that fits, two pixels a cell.
        const int blocks = std::min(wanted_.size.columns / 8, 2 * wanted_.size.rows / 5);
        layout.kind = Layout::Kind::HalfBlocks;
        layout.width = 8 * blocks;
        layout.height = 5 * blocks;
        // Where each pixel stands for two or more emulated ones across, a letter's 8 x 8 pixels
        // come out 4 x 4 or fewer, too few to read: the text is shown as its characters.
        layout.text_as_characters = 2 * layout.width <= Display::kWidth;
    } else if (display.in_graphics_mode() || (colour && exact_fits && forty_columns)) {
        layout.kind = Layout::Kind::HalfBlocks;
        layout.width = Display::kWidth;
        layout.height = Display::kHeight;
    } else {
        layout.kind = Layout::Kind::Text;
    }
    return layout;
}

// Everything is composed anew after a resize, a whole redraw or a change of what the picture
// is laid out by (the mode, the colours around it and of the pixel values); otherwise only what
// changed on the emulated screen since the last update.
void CellComposer::compose(const Display& display, bool whole, const ScreenArea& drawn) {
    const Layout layout = layout_of(display);
    if (whole || !(layout == layout_)) {
        layout_ = layout;
        compose_everything(display);
    } else if (layout_.kind != Layout::Kind::TooSmall && changes_.look(display, drawn)) {
        compose_changes(display);
    }
}

void CellComposer::compose_everything(const Display& display) {
    changes_.see(display);
    for (int row = 0; row < wanted_.size.rows; ++row) {
        wanted_.dirty[static_cast<std::size_t>(row)] = {0, wanted_.size.columns - 1};
    }
    if (layout_.kind == Layout::Kind::TooSmall) {
        compose_too_small_request();
        return;
    }
    std::fill(wanted_.cells.begin(), wanted_.cells.end(), TerminalCell::blank(layout_.surround));
    if (layout_.kind == Layout::Kind::Text) {
        content_ = centred(kSmallest.columns, kSmallest.rows);
        for (int row = 1; row <= Display::kRows; ++row) {
            compose_text_cells(display, row, {1, display.columns()});
        }
        return;
    }
    lay_out_half_blocks();
    if (display.in_graphics_mode()) {
        for (int y = 0; y < Display::kHeight; ++y) {
            compose_pixels(display, y, {0, Display::kWidth - 1});
        }
    } else {
        for (int row = 1; row <= Display::kRows; ++row) {
            compose_text_pixels(display, row, {1, display.columns()});
        }
    }
    for (int row = 0; row < content_.rows; ++row) {
        compose_half_block_cells(row, {0, layout_.width - 1});
    }
    if (layout_.text_as_characters) {
        text_characters_.fill(kNoCharacter);
        see_text_characters(display, false);
        see_text_runs(false);
        compose_text_characters(true);
    }
}

void CellComposer::compose_changes(const Display& display) {
    if (layout_.kind == Layout::Kind::Text) {
        for (int row = 1; row <= Display::kRows; ++row) {
            compose_text_cells(display, row,
                               changes_.text_rows()[static_cast<std::size_t>(row - 1)]);
        }
        return;
    }
    std::fill(recompose_.begin(), recompose_.end(), Span{});
    if (display.in_graphics_mode()) {
        for (int y = 0; y < Display::kHeight; ++y) {
            const Span changed = changes_.pixel_rows()[static_cast<std::size_t>(y)];
            if (!changed.empty()) {
                compose_pixels(display, y, changed);
                recompose_pixels(changed, y, y);
            }
        }
        if (layout_.text_as_characters) {
            see_text_characters(display, true);
            see_text_runs(true);
        }
    } else {
        // 40-column text in half blocks, changed while it is drawn: 8 x 8 pixels a character.
        for (int row = 0; row < Display::kRows; ++row) {
            const Span changed = changes_.text_rows()[static_cast<std::size_t>(row)];
            if (!changed.empty()) {
                compose_text_pixels(display, row + 1, changed);
                recompose_pixels({(changed.first - 1) * Display::kCellSize,
                                  changed.last * Display::kCellSize - 1},
                                 row * Display::kCellSize, (row + 1) * Display::kCellSize - 1);
            }
        }
    }
    for (int row = 0; row < content_.rows; ++row) {
        compose_half_block_cells(row, recompose_[static_cast<std::size_t>(row)]);
    }
    if (layout_.text_as_characters) {
        compose_text_characters(false);
    }
}

// What a terminal too small for the game shows: the request (TooSmallRequest) in the
// terminal's own colours.
void CellComposer::compose_too_small_request() {
    std::fill(wanted_.cells.begin(), wanted_.cells.end(),
              TerminalCell::blank(TerminalCell::kDefaultColour));
    request_.lay_out(wanted_.size, terminal_);
    for (const TooSmallRequest::Line& line : request_.lines()) {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            const char c = line.text[i];
            if (c != ' ' && c != TooSmallRequest::kUnbreakable) {
                wanted_.at(line.row, line.column + static_cast<int>(i)) = {
                    static_cast<char32_t>(c), TerminalCell::kDefaultColour,
                    TerminalCell::kDefaultColour};
            }
        }
    }
}

// The text's cells of one row (1-based) from column `columns.first` to `columns.last`, each
// followed by blanks in its colours where 40 columns fill 80 cells.
void CellComposer::compose_text_cells(const Display& display, int row, Span columns) {
    if (columns.empty()) {
        return;
    }
    const bool colour = depth_ != ColourDepth::Monochrome;
    const int width = kSmallest.columns / display.columns();  // cells a character takes
    const int top = content_.top + row - 1;
    for (int column = columns.first; column <= columns.last; ++column) {
        const TextCell& text = display.cell(row, column);
        const auto foreground =
            colour ? static_cast<std::uint8_t>(text.foreground & 15) : TerminalCell::kDefaultColour;
        const auto background =
            colour ? static_cast<std::uint8_t>(text.background & 15) : TerminalCell::kDefaultColour;
        const char32_t character = cp437_to_unicode(text.character);
        const int left = content_.left + (column - 1) * width;
        wanted_.at(top, left) = character == U' ' ? TerminalCell::blank(background)
                                                  : TerminalCell{character, foreground, background};
        for (int i = 1; i < width; ++i) {
            wanted_.at(top, left + i) = TerminalCell::blank(background);
        }
    }
    const int first = content_.left + (columns.first - 1) * width;
    wanted_.dirty[static_cast<std::size_t>(top)].cover(
        first, first + (columns.last - columns.first + 1) * width - 1);
}

// The pixels of the text's characters in one row (1-based) from column `columns.first` to
// `columns.last`, each 8 x 8 in its character's colours: 40-column text drawn in half blocks.
void CellComposer::compose_text_pixels(const Display& display, int row, Span columns) {
    for (int column = columns.first; column <= columns.last; ++column) {
        const TextCell& cell = display.cell(row, column);
        const Glyph& glyph_rows = glyph(cell.character);
        const auto ink = static_cast<std::uint8_t>(cell.foreground & 15);
        const auto paper = static_cast<std::uint8_t>(cell.background & 15);
        for (int r = 0; r < Display::kCellSize; ++r) {
            const int y = (row - 1) * Display::kCellSize + r;
            const unsigned bits = glyph_rows[static_cast<std::size_t>(r)];
            std::uint8_t* const line = &screen_pc_[static_cast<std::size_t>(
                y * Display::kWidth + (column - 1) * Display::kCellSize)];
            for (int c = 0; c < Display::kCellSize; ++c) {
                line[c] = ((bits >> (7 - c)) & 1u) != 0 ? ink : paper;
            }
        }
    }
}

// The PC colours of the pixels from `columns.first` to `columns.last` of row `y` in graphics
// mode, by the colour each pixel value stands for.
void CellComposer::compose_pixels(const Display& display, int y, Span columns) {
    const auto start = static_cast<std::size_t>(y * Display::kWidth);
    const auto pixels = display.pixel_plane();
    for (auto x = static_cast<std::size_t>(columns.first);
         x <= static_cast<std::size_t>(columns.last); ++x) {
        screen_pc_[start + x] = layout_.pixel_colours[pixels[start + x]];
    }
}

// The picture of 320 x 200 pixels shown `width` x `height` pixels large in half blocks, each of
// them standing for a block of the emulated pixels and showing the colour that BlockColour
// picks from it; at 320 x 200 each block is one pixel, shown as it is. A last row of cells with
// only its upper pixel in the picture shows the border below it.
void CellComposer::lay_out_half_blocks() {
    const int width = layout_.width;
    const int height = layout_.height;
    content_ = centred(width, (height + 1) / 2);
    for (int x = 0; x <= width; ++x) {
        block_columns_[static_cast<std::size_t>(x)] = x * Display::kWidth / width;
    }
    for (int y = 0; y <= height; ++y) {
        block_rows_[static_cast<std::size_t>(y)] = y * Display::kHeight / height;
    }
    for (int x = 0; x < width; ++x) {
        for (int source = block_columns_[static_cast<std::size_t>(x)];
             source < block_columns_[static_cast<std::size_t>(x) + 1]; ++source) {
            pixel_of_column_[static_cast<std::size_t>(source)] = x;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int source = block_rows_[static_cast<std::size_t>(y)];
             source < block_rows_[static_cast<std::size_t>(y) + 1]; ++source) {
            pixel_of_row_[static_cast<std::size_t>(source)] = y;
        }
    }
    rule_ = BlockColour(layout_.border);
}

// The emulated pixels from `columns.first` to `columns.last` of rows `top` to `bottom` changed:
// the cells that show their blocks are composed again.
void CellComposer::recompose_pixels(Span columns, int top, int bottom) {
    const int first = pixel_of_column_[static_cast<std::size_t>(columns.first)];
    const int last = pixel_of_column_[static_cast<std::size_t>(columns.last)];
    const int first_row = pixel_of_row_[static_cast<std::size_t>(top)] / 2;
    const int last_row = pixel_of_row_[static_cast<std::size_t>(bottom)] / 2;
    for (int row = first_row; row <= last_row; ++row) {
        recompose_[static_cast<std::size_t>(row)].cover(first, last);
    }
}

// The cells of one row of the picture in half blocks, from picture column `columns.first` to
// `columns.last`.
void CellComposer::compose_half_block_cells(int row, Span columns) {
    if (columns.empty()) {
        return;
    }
    const bool exact = layout_.width == Display::kWidth && layout_.height == Display::kHeight;
    const auto shown = [&](int x, int y) {
        return exact ? screen_pc_[static_cast<std::size_t>(y * Display::kWidth + x)]
                     : block_colour(x, y);
    };
    const std::uint8_t border = layout_.border;
    TerminalCell* const cells = &wanted_.at(content_.top + row, content_.left);
    for (int x = columns.first; x <= columns.last; ++x) {
        const std::uint8_t upper = shown(x, 2 * row);
        const std::uint8_t lower = 2 * row + 1 < layout_.height ? shown(x, 2 * row + 1) : border;
        cells[x] = half_block(upper, lower, border);
    }
    wanted_.dirty[static_cast<std::size_t>(content_.top + row)].cover(content_.left + columns.first,
                                                                      content_.left + columns.last);
}

// The colour of the reduced picture's pixel (x, y), from the block of the 320 x 200 picture it
// stands for.
std::uint8_t CellComposer::block_colour(int x, int y) const {
    BlockColour::Counts counts{};
    const auto column = static_cast<std::size_t>(x);
    const auto row = static_cast<std::size_t>(y);
    for (int source_y = block_rows_[row]; source_y < block_rows_[row + 1]; ++source_y) {
        const std::uint8_t* const line =
            &screen_pc_[static_cast<std::size_t>(source_y * Display::kWidth)];
        for (int source_x = block_columns_[column]; source_x < block_columns_[column + 1];
             ++source_x) {
            ++counts[line[source_x]];
        }
    }
    return rule_.of(counts);
}

// The cells that show one cell of the graphics text (0-based), in the reduced picture's
// columns and rows of cells: those whose upper left emulated pixel lies in it, so that no two
// text cells share a cell.
CellComposer::Area CellComposer::text_cell_area(int row, int column) const {
    const auto first_column_from = [&](int x) {
        if (x >= Display::kWidth) {
            return layout_.width;
        }
        const int at = pixel_of_column_[static_cast<std::size_t>(x)];
        return block_columns_[static_cast<std::size_t>(at)] < x ? at + 1 : at;
    };
    const auto first_row_from = [&](int y) {
        if (y >= Display::kHeight) {
            return content_.rows;
        }
        const int at = pixel_of_row_[static_cast<std::size_t>(y)] / 2;
        return block_rows_[static_cast<std::size_t>(2 * at)] < y ? at + 1 : at;
    };
    const int left = first_column_from(column * Display::kCellSize);
    const int top = first_row_from(row * Display::kCellSize);
    return {left, top, first_column_from((column + 1) * Display::kCellSize) - left,
            first_row_from((row + 1) * Display::kCellSize) - top};
}

// Notes which character each text cell shows now. With `mark_changes`, a cell whose character
// came, went or changed is composed again whole, from its pixels first.
void CellComposer::see_text_characters(const Display& display, bool mark_changes) {
    for (int row = 0; row < Display::kRows; ++row) {
        for (int column = 0; column < Display::kGraphicsColumns; ++column) {
            const std::optional<std::uint8_t> shown = display.character_shown(row + 1, column + 1);
            const std::int16_t now = shown ? std::int16_t{*shown} : kNoCharacter;
            std::int16_t& seen = text_characters_[static_cast<std::size_t>(
                row * Display::kGraphicsColumns + column)];
            if (now == seen) {
                continue;
            }
            seen = now;
            if (mark_changes) {
                recompose_pixels(
                    {column * Display::kCellSize, (column + 1) * Display::kCellSize - 1},
                    row * Display::kCellSize, (row + 1) * Display::kCellSize - 1);
            }
        }
    }
}

// Whether any of the area's cells is being composed again.
bool CellComposer::recomposed(const Area& area) const {
    for (int row = area.top; row < area.top + area.rows; ++row) {
        const Span& span = recompose_[static_cast<std::size_t>(row)];
        if (!span.empty() && span.first < area.left + area.columns && span.last >= area.left) {
            return true;
        }
    }
    return false;
}

// Whether a text cell (0-based) shows a character that lights some of its pixels, and whether
// it shows one that lights none (a blank, as the game prints between words).
bool CellComposer::text_letter(int row, int column) const {
    const std::int16_t shown =
        text_characters_[static_cast<std::size_t>(row * Display::kGraphicsColumns + column)];
    return shown != kNoCharacter && !text_blank(row, column);
}

bool CellComposer::text_blank(int row, int column) const {
    const std::int16_t shown =
        text_characters_[static_cast<std::size_t>(row * Display::kGraphicsColumns + column)];
    if (shown == kNoCharacter) {
        return false;
    }
    const Glyph& rows = glyph(static_cast<std::uint8_t>(shown));
    return std::all_of(rows.begin(), rows.end(), [](std::uint8_t bits) { return bits == 0; });
}

// The runs of one row of the text (0-based): each from a character that shows to the last that
// does before a cell that shows none or more than two blanks. Words apart by one blank, or by
// two as in the draw's "Drawn  Game!", read as one string; blanks at either end of a run are
// left out of it.
CellComposer::TextRuns CellComposer::text_runs_of(int row) const {
    constexpr int kJoinedBlanks = 2;
    constexpr int kColumns = Display::kGraphicsColumns;
    TextRuns runs;
    for (int column = 0; column < kColumns;) {
        if (!text_letter(row, column)) {
            ++column;
            continue;
        }
        int end = column + 1;  // after the run's last character that shows
        while (end < kColumns) {
            if (text_letter(row, end)) {
                ++end;
                continue;
            }
            int after = end;
            while (after < kColumns && after - end <= kJoinedBlanks && text_blank(row, after)) {
                ++after;
            }
            if (after - end > kJoinedBlanks || after == kColumns || !text_letter(row, after)) {
                break;
            }
            end = after;
        }
        runs.runs[static_cast<std::size_t>(runs.count++)] = {column, end - column};
        column = end;
    }
    return runs;
}

// Notes the runs each row of the text makes now. With `mark_changes`, where a row's runs are
// not those of the last update, the cells its runs took then are composed again, from their
// pixels first: a string that grew, shrank or split is placed anew.
void CellComposer::see_text_runs(bool mark_changes) {
    for (int row = 0; row < Display::kRows; ++row) {
        const TextRuns now = text_runs_of(row);
        TextRuns& seen = text_runs_[static_cast<std::size_t>(row)];
        if (now == seen) {
            continue;
        }
        for (int i = 0; mark_changes && i < seen.count; ++i) {
            const TextRun& run = seen.runs[static_cast<std::size_t>(i)];
            recompose_pixels(
                {run.first * Display::kCellSize, (run.first + run.count) * Display::kCellSize - 1},
                row * Display::kCellSize, (row + 1) * Display::kCellSize - 1);
        }
        seen = now;
    }
}

// The cells that show a run of the text: those of its text cells.
CellComposer::Area CellComposer::text_run_area(int row, const TextRun& run) const {
    const Area first = text_cell_area(row, run.first);
    const Area last = text_cell_area(row, run.first + run.count - 1);
    return {first.left, first.top, last.left + last.columns - first.left, first.rows};
}

// The text's characters over the half blocks, in the colour of the pixels a glyph lights on the
// colour of the unlit ones: each run as its string, the text's other blanks as blank cells; all
// of them (`everything`), or those whose cells were composed again.
void CellComposer::compose_text_characters(bool everything) {
    const bool colour = depth_ != ColourDepth::Monochrome;
    const std::uint8_t ink =
        colour ? layout_.pixel_colours[Display::kDefaultColour] : TerminalCell::kDefaultColour;
    const std::uint8_t paper = colour ? layout_.pixel_colours[0] : TerminalCell::kDefaultColour;
    for (int row = 0; row < Display::kRows; ++row) {
        const TextRuns& runs = text_runs_[static_cast<std::size_t>(row)];
        int next_run = 0;
        for (int column = 0; column < Display::kGraphicsColumns; ++column) {
            if (next_run < runs.count &&
                runs.runs[static_cast<std::size_t>(next_run)].first == column) {
                const TextRun& run = runs.runs[static_cast<std::size_t>(next_run++)];
                if (everything || recomposed(text_run_area(row, run))) {
                    compose_text_run(row, run, ink, paper);
                }
                column += run.count - 1;
                continue;
            }
            if (!text_blank(row, column)) {
                continue;
            }
            const Area area = text_cell_area(row, column);
            if (everything || recomposed(area)) {
                compose_blank_text_area(area, paper);
            }
        }
    }
}

// A run of the text as its string in the first row of the cells its text cells take, centred
// there, the rest of those cells blank. Where each text cell takes one cell or none, each
// character is in the first of its text cell's cells.
void CellComposer::compose_text_run(int row, const TextRun& run, std::uint8_t ink,
                                    std::uint8_t paper) {
    const Area area = text_run_area(row, run);
    if (area.rows <= 0 || area.columns <= 0) {
        return;
    }
    compose_blank_text_area(area, paper);
    const bool centred_string = area.columns > run.count;
    for (int i = 0; i < run.count; ++i) {
        const int column = run.first + i;
        const auto character = cp437_to_unicode(static_cast<std::uint8_t>(
            text_characters_[static_cast<std::size_t>(row * Display::kGraphicsColumns + column)]));
        if (text_blank(row, column)) {
            continue;
        }
        int at = area.left + (area.columns - run.count) / 2 + i;
        if (!centred_string) {
            const Area own = text_cell_area(row, column);
            if (own.columns <= 0) {
                continue;
            }
            at = own.left;
        }
        wanted_.at(content_.top + area.top, content_.left + at) = {character, ink, paper};
    }
}

// The cells of an area blank in the colour of the text's unlit pixels.
void CellComposer::compose_blank_text_area(const Area& area, std::uint8_t paper) {
    if (area.rows <= 0 || area.columns <= 0) {
        return;
    }
    for (int r = area.top; r < area.top + area.rows; ++r) {
        const int at = content_.top + r;
        for (int c = area.left; c < area.left + area.columns; ++c) {
            wanted_.at(at, content_.left + c) = TerminalCell::blank(paper);
        }
        wanted_.dirty[static_cast<std::size_t>(at)].cover(
            content_.left + area.left, content_.left + area.left + area.columns - 1);
    }
}

TerminalCell CellComposer::half_block(std::uint8_t upper, std::uint8_t lower,
                                      std::uint8_t background) const {
    if (depth_ == ColourDepth::Monochrome) {
        const bool upper_lit = upper != background;
        const bool lower_lit = lower != background;
        if (!upper_lit && !lower_lit) {
            return TerminalCell::blank(TerminalCell::kDefaultColour);
        }
        const char32_t character = !lower_lit ? kUpperHalf : !upper_lit ? kLowerHalf : kFullBlock;
        return {character, TerminalCell::kDefaultColour, TerminalCell::kDefaultColour};
    }
    if (upper == lower) {
        return TerminalCell::blank(upper);
    }
    return {kUpperHalf, upper, lower};
}

}  // namespace garvok
