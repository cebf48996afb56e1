// The pen-path interpreter: one command after the other, each read in full before it acts, so
// a malformed command leaves everything before it done and nothing after it.

#include "sprites/pen_path.h"

#include <array>

#include "platform/machine/error.h"
#include "sprites/flood_fill.h"
#include "sprites/pen_path_moves.h"
#include "sprites/pen_path_reader.h"
#include "sprites/pen_path_references.h"

namespace garvok {

namespace {

// Texts drawn through "X" may themselves use "X"; a text that refers to itself stops here
// with error 5.
constexpr int kMostNestedTexts = 16;

// The letters that move by a count, with the displacement of one unit.
struct CountMove {
    char letter;
    int x_units;
    int y_units;
};

constexpr std::array<CountMove, 8> kCountMoves = {{
    {'U', 0, -1},
    {'D', 0, 1},
    {'L', -1, 0},
    {'R', 1, 0},
    {'E', 1, -1},
    {'F', 1, 1},
    {'G', -1, 1},
    {'H', -1, -1},
}};

struct Interpreter {
    Display& display;
    const PenPathReferences* references;

    void run(std::string_view text, int depth) {
        PenPathReader reader(text, references);
        while (!reader.at_end()) {
            command(reader, depth);
        }
    }

    void command(PenPathReader& reader, int depth) {
        PenState& pen = display.pen();
        const char letter = reader.take();
        for (const CountMove& move : kCountMoves) {
            if (move.letter == letter) {
                return move_by_count(reader, move);
            }
        }
        switch (letter) {
            case 'M': return move_to_point(reader);
            case 'B': pen.pending_blank = true; return;
            case 'N': pen.pending_keep = true; return;
            case 'C': pen.draw_colour = pen_colour(reader.required_number()); return;
            case 'S': pen.scale = scale(reader.required_number()); return;
            case 'A': return rotate_pen(pen, 90 * quarter_turns(reader.required_number()));
            case 'T': reader.expect('A'); return rotate_pen(pen, degrees(reader.number()));
            case 'P': return fill(reader);
            case 'X': return nested(reader.referenced_text(), depth);
            default: raise_illegal_function_call();
        }
    }

    void move_by_count(PenPathReader& reader, const CountMove& move) {
        const int count = reader.optional_count().value_or(1);
        // Negation wraps in 16 bits: a count of -32768 stays -32768.
        move_pen_by(display, static_cast<std::int16_t>(move.x_units * count),
                    static_cast<std::int16_t>(move.y_units * count));
    }

    // "M" is relative when its first number starts with a sign; the second one plays no part.
    void move_to_point(PenPathReader& reader) {
        const bool relative = !reader.at_end() && (reader.peek() == '+' || reader.peek() == '-');
        const std::int16_t x = reader.number();
        reader.expect(',');
        const std::int16_t y = reader.number();
        if (relative) {
            move_pen_by(display, x, y);
        } else {
            move_pen_to(display, x, y);
        }
    }

    // "P" fills from the pen as flood_fill does, colours and all, but leaves the pen, its
    // remainders and its colour as they were.
    void fill(PenPathReader& reader) {
        const std::int16_t paint = reader.number();
        reader.expect(',');
        const std::int16_t border = reader.number();
        const PenState kept = display.pen();
        flood_fill(display, kept.pen_x, kept.pen_y, paint, border);
        display.pen() = kept;
    }

    void nested(std::string_view text, int depth) {
        if (depth + 1 >= kMostNestedTexts) {
            raise_illegal_function_call();
        }
        run(text, depth + 1);
    }

    // Only the low 8 bits of a colour count, and any value above 3 draws in colour 3.
    static std::uint8_t pen_colour(std::int16_t value) {
        const auto low = static_cast<std::uint8_t>(value);
        return low > 3 ? std::uint8_t{3} : low;
    }

    static std::uint8_t scale(std::int16_t value) {
        if (value < 1 || value > 255) {
            raise_illegal_function_call();
        }
        return static_cast<std::uint8_t>(value);
    }

    // Only the low 8 bits of the number count; they must be 0 to 3.
    static int quarter_turns(std::int16_t value) {
        const auto low = static_cast<std::uint8_t>(value);
        if (low > 3) {
            raise_illegal_function_call();
        }
        return low;
    }

    // -360 to 360; a negative angle counts as that angle plus 360.
    static int degrees(std::int16_t value) {
        if (value < -360 || value > 360) {
            raise_illegal_function_call();
        }
        return value < 0 ? value + 360 : value;
    }
};

}  // namespace

void draw_path(Display& display, std::string_view text, const PenPathReferences* references) {
    display.require_graphics_mode();
    // A "B" or "N" left pending at the end of one text has no effect on the next.
    display.pen().pending_blank = false;
    display.pen().pending_keep = false;
    try {
        Interpreter{display, references}.run(text, 0);
    } catch (const ServiceError&) {
        // What the commands before the faulty one drew stays on the screen.
        display.screen_changed();
        throw;
    }
    display.screen_changed();
}

}  // namespace garvok
