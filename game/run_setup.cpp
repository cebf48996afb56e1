#include <array>
#include <string_view>

#include "game/playfield.h"
#include "game/steps.h"

namespace garvok {

namespace {

using namespace playfield;

struct Label {
    int row;
    int column;
    std::string_view text;
    bool end_line;
};

// The score headings on the two panels and the help text on the right one.
constexpr std::array<Label, 7> kLabels = {{
    {3, 4, "Garvok:", true},
    {3, 29, "Driver:", true},
    {19, 25, "Press Space ", false},
    {20, 25, "Bar to switch", false},
    {21, 25, "lanes ", false},
    {23, 25, "Press ESC ", false},
    {24, 25, "to exit ", false},
}};

// The screen frame; its right side is column 318, so column 319 stays background (intended: the
// machine's frame is one column short of the screen).
constexpr int kFrameRight = 318;
constexpr int kFrameBottom = 199;

// The two side panels.
constexpr int kPanelTop = 4;
constexpr int kPanelBottom = 195;
constexpr int kLeftPanelLeft = 5;
constexpr int kLeftPanelRight = 95;
constexpr int kRightPanelLeft = 185;
constexpr int kRightPanelRight = 313;

// The centre line: dashes of 11 pixels every 20 rows from row 4, while the dash starts on the
// screen (ten dashes, the last at rows 184 to 194).
constexpr int kDashFirst = 4;
constexpr int kDashPitch = 20;
constexpr int kDashLength = 10;
constexpr int kScreenBottom = 199;

}  // namespace

// Every run starts from an empty screen with the whole playfield redrawn and the car at the
// bottom of the left lane. The scores are printed by the traffic loop, not here.
Step start_run(Game& game) {
    Display& display = game.display;
    display.clear_screen();
    display.draw_box(0, 0, kFrameRight, kFrameBottom);
    display.fill_box(kLeftPanelLeft, kPanelTop, kLeftPanelRight, kPanelBottom, kPanelColour);
    display.fill_box(kRightPanelLeft, kPanelTop, kRightPanelRight, kPanelBottom, kPanelColour);
    for (const Label& label : kLabels) {
        display.locate(label.row, label.column);
        display.print_text(label.text, label.end_line);
    }
    for (int y = kDashFirst; y <= kScreenBottom; y += kDashPitch) {
        display.draw_line(kCentreLine, y, kCentreLine, y + kDashLength);
    }
    game.state.car_y = kCarStartY;
    game.state.car_x = kLeftLane;
    display.draw_line(kLeftEdge, 0, kLeftEdge, kScreenBottom);
    display.draw_line(kRightEdge, 0, kRightEdge, kScreenBottom);
    return Step::TrafficLoop;
}

}  // namespace garvok
