// The floor for the window's cost: the least an SDL2 program does to show a 320 x 200 picture
// that changes at the game's pace. It opens a window of the size given on its command line, and
// every 56.6 ms (one frame tone) moves a few boxes over the picture, scales the whole picture by
// nearest neighbour onto the window's own surface (SDL_BlitScaled) and sends it with
// SDL_UpdateWindowSurface: no renderer, no GL, no audio. It runs until it is closed or signalled.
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

// The picture, a surface in the window's own pixel format: the four colours of the game's first
// palette in stripes, and a few boxes moving down over them as the animals do, each drawn by
// inverting its pixels (so that drawing it again removes it).
class Picture {
public:
    explicit Picture(const SDL_PixelFormat* format)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format->format)) {
        if (surface_ == nullptr) {
            return;
        }
        constexpr std::array<std::uint32_t, 4> kColours = {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t rgb = kColours[static_cast<std::size_t>((x / 40) % 4)];
                at(x, y) = SDL_MapRGB(format, static_cast<Uint8>(rgb >> 16),
                                      static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
            }
        }
        invert_boxes(0);
        // Copied as it is, without blending.
        SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    }
    ~Picture() { SDL_FreeSurface(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    SDL_Surface* surface() const { return surface_; }

    // Moves the boxes from where they were at frame - 1 to where they are at `frame`.
    void move_to(int frame) {
        invert_boxes(frame - 1);
        invert_boxes(frame);
    }

private:
    std::uint32_t& at(int x, int y) {
        auto* row = static_cast<std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<std::uint32_t*>(row)[x];
    }

    void invert_boxes(int frame) {
        constexpr std::array<int, 3> kLeft = {60, 150, 240};
        for (std::size_t box = 0; box < kLeft.size(); ++box) {
            const int top = (frame * 3 + static_cast<int>(box) * 60) % (kHeight - 20);
            for (int y = top; y < top + 20; ++y) {
                for (int x = kLeft[box]; x < kLeft[box] + 24; ++x) {
                    at(x, y) ^= 0x00FFFFFF;
                }
            }
        }
    }

    SDL_Surface* surface_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto [window_width, window_height] = window_size(argc, argv);
    if (window_width == 0 || window_height == 0) {
        std::fprintf(stderr, "usage: floor_window WIDTH HEIGHT\n");
        return 2;
    }
    // The window's surface is its own pixels (shared memory on X11), not a texture that SDL's
    // renderer would stretch and present behind the program's back.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          window_width, window_height, 0);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "floor_window: %s\n",
                     surface == nullptr ? SDL_GetError() : "the window's pixels are not 32-bit");
        SDL_Quit();
        return 1;
    }
    Picture picture(surface->format);
    if (picture.surface() == nullptr) {
        std::fprintf(stderr, "floor_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    bool running = true;
    Uint64 next = SDL_GetTicks64() * 1'000'000ULL;
    for (int frame = 1; running; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            running = running && event.type != SDL_QUIT;
        }
        // The surface is the window's for as long as its size stays; a new size brings a new one.
        surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) {
            break;
        }
        picture.move_to(frame);
        // SDL's own scaling, by nearest neighbour, over the whole surface.
        SDL_BlitScaled(picture.surface(), nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(window);
        next += kFramePeriodNs;
        const Uint64 now = SDL_GetTicks64() * 1'000'000ULL;
        if (next > now) {
            SDL_Delay(static_cast<Uint32>((next - now) / 1'000'000ULL));
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
