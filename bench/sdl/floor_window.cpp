// The floor for the window's cost: the least an SDL2 program can do to show a 320 x 200 picture
// at the game's pace. It opens a window of the size given on its command line with SDL's default
// renderer, and every 56.6 ms (one frame tone) changes a few pixels of the picture, uploads the
// whole picture and stretches it over the whole window with one copy, then presents. It runs
// until it is closed or signalled.
//
//     floor_window WIDTH HEIGHT
//     FLOOR_WINDOW_SIZE=WIDTHxHEIGHT floor_window

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr Uint64 kFramePeriodNs = 33ULL * 2048ULL * 1'000'000'000ULL / 1'193'182ULL;  // 56.6 ms

int size_argument(const char* text) {
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : 0;
}

// The window's size from the command line, else from FLOOR_WINDOW_SIZE; 0 x 0 when neither.
std::pair<int, int> window_size(int argc, char** argv) {
    if (argc == 3) {
        return {size_argument(argv[1]), size_argument(argv[2])};
    }
    const char* size = std::getenv("FLOOR_WINDOW_SIZE");
    const char* by = size != nullptr ? std::strchr(size, 'x') : nullptr;
    if (argc != 1 || by == nullptr) {
        return {0, 0};
    }
    return {size_argument(size), size_argument(by + 1)};
}

}  // namespace

int main(int argc, char** argv) {
    const auto [window_width, window_height] = window_size(argc, argv);
    if (window_width == 0 || window_height == 0) {
        std::fprintf(stderr, "usage: floor_window WIDTH HEIGHT\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          window_width, window_height, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture = renderer != nullptr
                               ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight)
                               : nullptr;
    if (texture == nullptr) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    // The four colours of the game's first palette, in stripes, with one box moving down.
    constexpr std::array<std::uint32_t, 4> kColours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            picture[static_cast<std::size_t>(y * kWidth + x)] =
                kColours[static_cast<std::size_t>((x / 40) % 4)];
        }
    }
    bool running = true;
    Uint64 next = SDL_GetTicks64() * 1'000'000ULL;
    for (int frame = 0; running; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            running = running && event.type != SDL_QUIT;
        }
        const int row = (frame * 3) % (kHeight - 10);
        for (int y = row; y < row + 10; ++y) {
            for (int x = 150; x < 170; ++x) {
                picture[static_cast<std::size_t>(y * kWidth + x)] ^= 0xFFFFFF;
            }
        }
        SDL_UpdateTexture(texture, nullptr, picture.data(), kWidth * 4);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        next += kFramePeriodNs;
        const Uint64 now = SDL_GetTicks64() * 1'000'000ULL;
        if (next > now) {
            SDL_Delay(static_cast<Uint32>((next - now) / 1'000'000ULL));
        }
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
