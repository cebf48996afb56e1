/*
 * Opens the window and draws the emulated screen into it through an SDL renderer. Each show copies
 * the pixels into a fixed-size source texture, enlarges them by whole factors into a second
 * texture where render targets are supported, then clears the window to the border colour and
 * draws the picture over it at 4:3. Both textures are made on first use and kept between frames;
 * destroying them is harmless, since the next show makes them again. The refresh interval is
 * worked out separately, for the caller to pace its frames.
 */
#include "platform/sdl/window_presenter.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/letterbox.h"
#include "platform/sdl/window_error.h"

namespace garvok {

namespace {

constexpr int kSourceWidth = 640;  // wide enough for 80-column text
constexpr int kSourceHeight = 200;
constexpr int kRefreshWhenUnknown = 60;

}  // namespace

WindowPresenter::WindowPresenter(int scale, bool fullscreen) {
    // Presenting must never wait for the display's refresh.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    scale = std::clamp(scale, 1, kLargestScale);
    // Hidden until its renderer is made, which may make the window afresh: only the window
    // that stays is ever shown.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    window_ = SDL_CreateWindow("Garvok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               Display::kWidth * scale, Display::kWidth * scale * 3 / 4, flags);
    if (window_ == nullptr) {
        throw WindowError(SDL_GetError());
    }
    // Falls back to software rendering when no accelerated renderer can be made.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        // The error text is copied before the window is destroyed, as that call may replace SDL's
        // message. The destructor does not run when a constructor throws, so the window is
        // released here.
        const WindowError error(SDL_GetError());
        SDL_DestroyWindow(window_);
        throw error;
    }
    SDL_RendererInfo info{};
    // One limit serves both directions, so the smaller side is taken. If the renderer reports no
    // limit, max_texture_ keeps its initial value.
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 &&
        info.max_texture_height > 0) {
        max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
    render_targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    window_id_ = SDL_GetWindowID(window_);
    SDL_SetWindowMinimumSize(window_, Display::kWidth, Display::kWidth * 3 / 4);
    SDL_ShowWindow(window_);
    update_refresh_interval();
}

// Textures belong to the renderer and the renderer to the window, so they go in that order.
WindowPresenter::~WindowPresenter() {
    destroy_textures();
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
}

bool WindowPresenter::visible() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void WindowPresenter::destroy_textures() {
    if (enlarged_ != nullptr) {
        SDL_DestroyTexture(enlarged_);
        enlarged_ = nullptr;
    }
    if (source_ != nullptr) {
        SDL_DestroyTexture(source_);
        source_ = nullptr;
    }
    enlarged_width_ = 0;
    enlarged_height_ = 0;
}

void WindowPresenter::forget_textures() {
    destroy_textures();
}

// Returns false when the texture cannot be made; show then leaves the window as it was and tries
// again next time.
bool WindowPresenter::ensure_source() {
    if (source_ == nullptr) {
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                    kSourceWidth, kSourceHeight);
        if (source_ == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(source_, SDL_BLENDMODE_NONE);
    }
    return true;
}

// The enlarged picture is made again only when its size changes (a new window size or mode).
bool WindowPresenter::ensure_enlarged(int width, int height) {
    if (enlarged_ != nullptr && width == enlarged_width_ && height == enlarged_height_) {
        return true;
    }
    if (enlarged_ != nullptr) {
        SDL_DestroyTexture(enlarged_);
    }
    enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
    if (enlarged_ == nullptr) {
        // A zero size goes with the null texture; show then stretches the source straight to the
        // window.
        enlarged_width_ = 0;
        enlarged_height_ = 0;
        return false;
    }
    // Shrinking from whole multiples by less than one step blends at most one pixel at each
    // edge of an emulated pixel, so the picture stays sharp.
    SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
    enlarged_width_ = width;
    enlarged_height_ = height;
    return true;
}

void WindowPresenter::show(std::span<const std::uint32_t> rgb, ScreenSize size,
                           std::uint32_t border_rgb) {
    int drawable_width = 0;
    int drawable_height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &drawable_width, &drawable_height) != 0 ||
        !ensure_source()) {
        return;
    }
    // For example, 640 x 200 in a 1920 x 1080 window gives a 1440 x 1080 picture at x = 240, with
    // factors 3 and 6: enlarged to 1920 x 1200, then shrunk to fit.
    const Letterbox box =
        fit_picture(drawable_width, drawable_height, size.width, size.height, max_texture_);
    // A smaller mode uses only the top left of the source texture, so size must stay within 640 x
    // 200. Rows in rgb follow each other without padding: 320 pixels make a pitch of 1280 bytes.
    const SDL_Rect picture{0, 0, size.width, size.height};
    SDL_UpdateTexture(source_, &picture, rgb.data(),
                      size.width * static_cast<int>(sizeof(std::uint32_t)));

    SDL_Texture* shown = source_;
    const SDL_Rect* shown_part = &picture;
    if (render_targets_ && ensure_enlarged(size.width * box.scale_x, size.height * box.scale_y)) {
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, source_, &picture, nullptr);
        // Back to the window, or the clear and the final copy would land in the enlarged texture.
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = enlarged_;
        shown_part = nullptr;
    }

    // The colour is packed as 0xRRGGBB, and each cast keeps the low eight bits. The clear fills
    // the whole window, so it must come before the picture.
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(border_rgb >> 16),
                           static_cast<Uint8>(border_rgb >> 8), static_cast<Uint8>(border_rgb),
                           SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{box.picture.x, box.picture.y, box.picture.width, box.picture.height};
    SDL_RenderCopy(renderer_, shown, shown_part, &target);
    SDL_RenderPresent(renderer_);
}

void WindowPresenter::toggle_fullscreen() {
    // The desktop fullscreen flag includes this bit, so the test holds for it too.
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void WindowPresenter::update_refresh_interval() {
    int refresh = kRefreshWhenUnknown;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    // Whole nanoseconds, rounded down: 60 Hz gives 16666666. The rate is above zero here, as an
    // unknown display or a reported rate of 0 leaves the default.
    refresh_interval_ = kNanosecondsPerSecond / refresh;
}

}  // namespace garvok
