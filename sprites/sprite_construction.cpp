// The construction of every sprite at the match set-up: the Garvok and the car are drawn on the
// visible screen from their pen-path texts, filled, touched up and captured; the centre-line
// stripe is written into its buffer by hand.

#include "sprites/sprite_construction.h"

#include <array>

#include "sprites/flood_fill.h"
#include "sprites/image_buffer.h"
#include "sprites/pen_path.h"
#include "sprites/sprite_images.h"
#include "sprites/sprite_texts.h"

namespace garvok {

namespace {

struct Point {
    int x;
    int y;
};

// Two 1 x 2 dark marks in the Garvok's head.
constexpr std::array<Point, 4> kAnimalEyes = {{{37, 10}, {40, 10}, {37, 11}, {40, 11}}};
// The four pixels of the car's outline that the fill leaves out and that must become dark.
constexpr std::array<Point, 4> kCarTouchedPixels = {{{19, 5}, {19, 6}, {18, 2}, {18, 3}}};

constexpr std::uint16_t kStripeRows = 0xC0C0;  // two rows a element: colour 3, then padding
constexpr std::uint16_t kStripeWidthInBits = 2;
constexpr std::uint16_t kStripeHeight = 193;

}  // namespace

void build_animal(Display& display, SpriteImages& images) {
    display.clear_screen();  // the pen at the screen's centre, no scale, colour 3
    for (const std::string_view text : kAnimalTexts) {
        draw_path(display, text);
    }
    // A 4-connected fill: an 8-connected one would leak through the outline's diagonal steps.
    flood_fill(display, 21, 14, 3, -1);
    for (const Point eye : kAnimalEyes) {
        reset_pixel(display, eye.x, eye.y);
    }
    const CaptureBox& box = kAnimalBox;
    capture_image(display, box.left, box.top, box.right, box.bottom, images.animal_image);
    capture_image(display, box.left, box.top, kAnimalSplitColumn, box.bottom,
                  images.animal_left_image);
    capture_image(display, kAnimalSplitColumn, box.top, box.right, box.bottom,
                  images.animal_right_image);
}

void build_car(Display& display, SpriteImages& images) {
    display.clear_screen();
    for (const std::string_view text : kCarTexts) {
        draw_path(display, text);
    }
    // Everything between the box and the outline is painted; the car's interior stays 0.
    display.draw_box(0, 0, 40, 60);
    flood_fill(display, 1, 1, -1, -1);
    for (const Point pixel : kCarTouchedPixels) {
        set_pixel(display, pixel.x, pixel.y, 3);
    }
    const CaptureBox& box = kCarBox;
    capture_image(display, box.left, box.top, box.right, box.bottom, images.scratch_image);
    // Inverted, the interior becomes colour 3 and the outline, the inner lines and the
    // surroundings become 0.
    display.clear_screen();
    put_image(display, box.left, box.top, images.scratch_image, PutAction::Invert);
    capture_image(display, box.left, box.top, box.right, box.bottom, images.car_image);
    capture_image(display, box.left, box.top, kCarSplitColumn, box.bottom, images.car_left_image);
    capture_image(display, kCarSplitColumn, box.top, box.right, box.bottom, images.car_right_image);
}

void build_stripe(SpriteImages& images) {
    // The header is written after the rows, as the game does.
    for (std::size_t element = 2; element < images.stripe_image.size(); ++element) {
        images.stripe_image[element] = kStripeRows;
    }
    images.stripe_image[0] = kStripeWidthInBits;
    images.stripe_image[1] = kStripeHeight;
}

}  // namespace garvok
