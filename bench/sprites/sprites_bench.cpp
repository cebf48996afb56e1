// What the sprite layer costs: the whole construction of the match set-up, a flood fill of the
// full screen, and placing the car at each remainder of x by 4, as the traffic loop does.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/machine/screen/display.h"
#include "sprites/flood_fill.h"
#include "sprites/image_buffer.h"
#include "sprites/pen_path.h"
#include "sprites/sprite_construction.h"
#include "sprites/sprite_texts.h"

namespace garvok {
namespace {

std::unique_ptr<Display> graphics_display() {
    auto display = std::make_unique<Display>();
    display->set_graphics_mode();
    return display;
}

void BM_BuildEverySprite(benchmark::State& state) {
    auto display = graphics_display();
    auto images = std::make_unique<SpriteImages>();
    for (auto _ : state) {
        build_animal(*display, *images);
        build_car(*display, *images);
        build_stripe(*images);
        benchmark::DoNotOptimize(images->car_image[2]);
    }
}
BENCHMARK(BM_BuildEverySprite)->Unit(benchmark::kMicrosecond);

void BM_DrawCarOutline(benchmark::State& state) {
    auto display = graphics_display();
    for (auto _ : state) {
        display->clear_screen();
        for (const std::string_view text : kCarTexts) {
            draw_path(*display, text);
        }
        benchmark::DoNotOptimize(display->pixel(12, 1));
    }
}
BENCHMARK(BM_DrawCarOutline)->Unit(benchmark::kMicrosecond);

// Each fill paints all 64000 pixels: the paint alternates between 1 and 2, up to colour 3,
// which is nowhere on the screen.
void BM_FullScreenFill(benchmark::State& state) {
    auto display = graphics_display();
    int paint = 1;
    for (auto _ : state) {
        flood_fill(*display, 160, 100, paint, 3);
        paint = 3 - paint;
        benchmark::DoNotOptimize(display->pixel(319, 199));
    }
    state.SetItemsProcessed(state.iterations() * Display::kWidth * Display::kHeight);
}
BENCHMARK(BM_FullScreenFill)->Unit(benchmark::kMicrosecond);

// The car at x = 100 to 103 (each remainder by 4) with Copy (3) and Xor (4).
void BM_PutCar(benchmark::State& state) {
    auto display = graphics_display();
    auto images = std::make_unique<SpriteImages>();
    build_car(*display, *images);
    const int x = static_cast<int>(state.range(0));
    const auto action = static_cast<PutAction>(state.range(1));
    for (auto _ : state) {
        put_image(*display, x, 120, images->car_image, action);
        benchmark::DoNotOptimize(display->pixel(x, 120));
    }
    state.SetItemsProcessed(state.iterations() * 29 * 45);
}
BENCHMARK(BM_PutCar)
    ->ArgNames({"x", "action"})
    ->ArgsProduct({{100, 101, 102, 103},
                   {static_cast<int>(PutAction::Copy), static_cast<int>(PutAction::Xor)}})
    ->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace garvok
