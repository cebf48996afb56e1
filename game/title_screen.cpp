#include "game/title_screen.h"

namespace garvok {

namespace {

// Code page 437 box characters.
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kSingleVertical = '\xB3';
constexpr int kBoxInside = 22;

constexpr std::array<char, kBoxInside + 2> box_rule(char left, char right) {
    std::array<char, kBoxInside + 2> rule{};
    rule.fill(kDoubleHorizontal);
    rule.front() = left;
    rule.back() = right;
    return rule;
}

constexpr auto kBoxTop = box_rule('\xD5', '\xB8');     // single-down double-right corners
constexpr auto kBoxBottom = box_rule('\xD4', '\xBE');  // single-up double-right corners

constexpr std::string_view view(const std::array<char, kBoxInside + 2>& rule) {
    return {rule.data(), rule.size()};
}

constexpr std::string_view kBoxTitle = "\xB3        GARVOK        \xB3";
constexpr std::string_view kBoxBlank = "\xB3                      \xB3";
constexpr std::string_view kBoxVersion = "\xB3     Version 2.00     \xB3";
static_assert(kBoxTitle.size() == kBoxInside + 2 && kBoxBlank.size() == kBoxInside + 2 &&
              kBoxVersion.size() == kBoxInside + 2);
static_assert(kBoxTitle.front() == kSingleVertical);

// The title: rows 5 and 7 in the white of the clear, the green box, the notice and credit in
// white, the two prompts in yellow.
constexpr std::array<ScreenLine, 11> kTitleLines = {{
    {5, 19, std::nullopt, "THE"},
    {7, 12, std::nullopt, "Highway Challenge"},
    {10, 9, pc_colour::kLightGreen, view(kBoxTop)},
    {11, 9, std::nullopt, kBoxTitle},
    {12, 9, std::nullopt, kBoxBlank},
    {13, 9, std::nullopt, kBoxVersion},
    {14, 9, std::nullopt, view(kBoxBottom)},
    {17, 4, pc_colour::kBrightWhite, "Any key switches lanes; ESC ends."},
    {18, 5, pc_colour::kBrightWhite, "C++ port 2026, the Garvok team."},
    {21, 7, pc_colour::kYellow, "Press space bar to continue"},
    {22, 7, pc_colour::kYellow, "Press escape button to quit"},
}};
static_assert(kTitleLines[0].text.size() == 3 && kTitleLines[1].text.size() == 17 &&
              kTitleLines[7].text.size() == 33 && kTitleLines[8].text.size() == 31);

constexpr std::array<std::string_view, 4> kMonochromeWarning = {
    "HOLD IT!",
    "THIS MACHINE'S COLOR GRAPHICS ADAPTER IS NOT IN USE.",
    "THIS PROGRAM USES GRAPHICS AND REQUIRES THAT ADAPTER.",
    "PRESS THE SPACE BAR TO CONTINUE.",
};
static_assert(kMonochromeWarning[1].size() == 52);

}  // namespace

Step wait_title_key(Game& game, bool space_starts) {
    // Keys typed before the screen was shown are discarded.
    while (!game.console.read_key().empty()) {
    }
    for (;;) {
        const KeyText key = game.console.read_key();
        if (key.is_escape()) {
            return Step::LeaveProgram;
        }
        if (key.is_blank()) {
            if (!space_starts) {
                return Step::LeaveProgram;
            }
            game.console.pause_sixteenth();
            return Step::StartMatch;
        }
        // Every other key, extended keys included, is ignored.
    }
}

Step monochrome_warning(Game& game) {
    Display& display = game.display;
    display.set_text_mode(80);
    display.clear_screen();
    display.locate(3, 1);
    for (const std::string_view line : kMonochromeWarning) {
        display.print_text(line, true);
    }
    return wait_title_key(game, false);
}

Step title_screen(Game& game) {
    Display& display = game.display;
    // Through the graphics mode and back: text mode keeps the column count of the mode before
    // it, so this always gives a cleared 40-column colour text screen.
    display.set_graphics_mode();
    display.set_text_mode();
    display.set_text_colours(pc_colour::kBrightWhite, pc_colour::kBlack, pc_colour::kBlack);
    display.clear_screen();
    for (const ScreenLine& line : kTitleLines) {
        if (line.colour) {
            display.set_text_colours(*line.colour, pc_colour::kBlack);
        }
        display.locate(line.row, line.column);
        display.print_text(line.text, true);
    }
    return wait_title_key(game, true);
}

}  // namespace garvok
