#include "platform/hosts/window/window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/hosts/window/window_error.h"

namespace garvok {

namespace {

constexpr int kRefreshWhenUnknown = 60;
// The emulated picture is compared with the one last shown in tiles of this many pixels; the
// changed tiles, joined into rectangles, are drawn again.
constexpr int kTileWidth = 16;
constexpr int kTileHeight = 8;

bool is_rgb_word(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

bool same_pixels(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::size_t at,
                 std::size_t count) {
    return std::memcmp(a.data() + at, b.data() + at, count * sizeof(std::uint32_t)) == 0;
}

// Grows `rect` to the smallest rectangle that holds both it and `other`.
void grow_to_cover(PixelRect& rect, const PixelRect& other) {
    const int right = std::max(rect.x + rect.width, other.x + other.width);
    const int bottom = std::max(rect.y + rect.height, other.y + other.height);
    rect.x = std::min(rect.x, other.x);
    rect.y = std::min(rect.y, other.y);
    rect.width = right - rect.x;
    rect.height = bottom - rect.y;
}

}  // namespace

WindowPresenter::WindowPresenter(int largest_scale, bool fullscreen) : shown_(kMaxScreenPixels) {
    // The window's pixels are the X server's own shared image (on Windows, a GDI bitmap): a
    // texture in between would only add a copy, and finding out whether it would be quicker
    // opens an OpenGL or Direct3D context.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        driver != nullptr &&
        (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "windows") == 0)) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // Where SDL draws the window through a renderer, presenting must not wait for the refresh.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Hidden until it has its size, its place and its surface, so that only a window ready to
    // draw is ever shown.
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow("Garvok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWindowUnitWidth, kWindowUnitHeight, flags);
    if (window_ != nullptr) {
        // Before it is placed: SDL moves the window again when it sets the minimum.
        SDL_SetWindowMinimumSize(window_, kWindowUnitWidth, kWindowUnitHeight);
        placement_.place(window_, std::clamp(largest_scale, 1, kLargestScale), fullscreen);
    }
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        const WindowError error(SDL_GetError());
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
        }
        throw error;
    }
    window_id_ = SDL_GetWindowID(window_);
    SDL_ShowWindow(window_);
    update_refresh_interval();
}

WindowPresenter::~WindowPresenter() {
    SDL_FreeSurface(staging_);
    SDL_DestroyWindow(window_);
}

bool WindowPresenter::visible() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

WindowPresenter::Canvas WindowPresenter::canvas() {
    Canvas now;
    now.surface = SDL_GetWindowSurface(window_);
    if (now.surface == nullptr) {
        return now;
    }
    now.width = now.surface->w;
    now.height = now.surface->h;
    int width = 0;
    int height = 0;
    if (geometry_.size(window_, width, height)) {
        now.width = std::min(now.width, width);
        now.height = std::min(now.height, height);
    }
    return now;
}

void WindowPresenter::fit(const Canvas& now, ScreenSize size, std::uint32_t border_rgb) {
    shown_canvas_ = now;
    shown_size_ = size;
    shown_border_ = border_rgb;
    box_ = fit_picture(now.width, now.height, size.width, size.height);
    scaler_.fit(size.width, size.height, box_);
    SDL_FreeSurface(staging_);
    staging_ = nullptr;
    if (!is_rgb_word(now.surface)) {
        staging_ = SDL_CreateRGBSurfaceWithFormat(0, now.surface->w, now.surface->h, 32,
                                                  SDL_PIXELFORMAT_RGB888);
    }
}

std::uint32_t* WindowPresenter::picture_origin(int& pitch) const {
    SDL_Surface* target = staging_ != nullptr ? staging_ : shown_canvas_.surface;
    pitch = target->pitch / static_cast<int>(sizeof(std::uint32_t));
    return static_cast<std::uint32_t*>(target->pixels) +
           static_cast<std::ptrdiff_t>(box_.picture.y) * pitch + box_.picture.x;
}

void WindowPresenter::draw_part(std::span<const std::uint32_t> rgb, const PixelRect& part) {
    if (part.width <= 0 || part.height <= 0) {
        return;
    }
    int pitch = 0;
    std::uint32_t* const origin = picture_origin(pitch);
    scaler_.draw(rgb, part, origin, pitch);
    SDL_Rect sent{box_.picture.x + part.x, box_.picture.y + part.y, part.width, part.height};
    if (staging_ != nullptr) {
        SDL_Rect into = sent;
        SDL_BlitSurface(staging_, &sent, shown_canvas_.surface, &into);
    }
    sent_[static_cast<std::size_t>(sent_count_++)] = sent;
}

void WindowPresenter::draw_everything(std::span<const std::uint32_t> rgb,
                                      std::uint32_t border_rgb) {
    SDL_Surface* surface = shown_canvas_.surface;
    const Uint32 border =
        SDL_MapRGB(surface->format, static_cast<Uint8>(border_rgb >> 16),
                   static_cast<Uint8>(border_rgb >> 8), static_cast<Uint8>(border_rgb));
    // The bars around the picture: above and below, left and right.
    const PixelRect& p = box_.picture;
    const int width = shown_canvas_.width;
    const int height = shown_canvas_.height;
    const SDL_Rect bars[] = {{0, 0, width, p.y},
                             {0, p.y + p.height, width, height - p.y - p.height},
                             {0, p.y, p.x, p.height},
                             {p.x + p.width, p.y, width - p.x - p.width, p.height}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_FillRect(surface, &bar, border);
        }
    }
    sent_count_ = 0;
    draw_part(rgb, {0, 0, p.width, p.height});
    sent_[0] = {0, 0, width, height};
}

void WindowPresenter::add_change(const PixelRect& source_part) {
    // A part that continues one from the tile row above, as wide, joins it.
    for (int i = change_count_ - 1; i >= 0; --i) {
        PixelRect& earlier = changes_[static_cast<std::size_t>(i)];
        if (earlier.x == source_part.x && earlier.width == source_part.width &&
            earlier.y + earlier.height == source_part.y) {
            earlier.height += source_part.height;
            return;
        }
        if (earlier.y + earlier.height < source_part.y) {
            break;
        }
    }
    if (change_count_ == kMaxParts) {
        // Too scattered to send piecewise: the bounding rectangle of all of it.
        PixelRect& all = changes_[0];
        for (int i = 1; i < change_count_; ++i) {
            grow_to_cover(all, changes_[static_cast<std::size_t>(i)]);
        }
        change_count_ = 1;
        grow_to_cover(all, source_part);
        return;
    }
    changes_[static_cast<std::size_t>(change_count_++)] = source_part;
}

// Only the tiles that hold some of what was drawn are compared: every other one is as shown.
void WindowPresenter::find_changes(std::span<const std::uint32_t> rgb, const ScreenArea& drawn) {
    change_count_ = 0;
    if (drawn.empty()) {
        return;
    }
    const int width = shown_size_.width;
    const int height = shown_size_.height;
    const int tiles_across = (width + kTileWidth - 1) / kTileWidth;
    const int first_tile = std::max(drawn.left, 0) / kTileWidth;
    const int last_tile = std::min(drawn.right / kTileWidth, tiles_across - 1);
    const int first_top = std::max(drawn.top, 0) / kTileHeight * kTileHeight;
    for (int top = first_top; top < height && top <= drawn.bottom; top += kTileHeight) {
        const int rows = std::min(kTileHeight, height - top);
        int run_start = -1;
        for (int tile = first_tile; tile <= last_tile + 1; ++tile) {
            bool changed = false;
            if (tile <= last_tile) {
                const int left = tile * kTileWidth;
                const auto count = static_cast<std::size_t>(std::min(kTileWidth, width - left));
                for (int y = top; y < top + rows && !changed; ++y) {
                    const auto at = static_cast<std::size_t>(y * width + left);
                    changed = !same_pixels(rgb, shown_, at, count);
                }
            }
            if (changed && run_start < 0) {
                run_start = tile;
            } else if (!changed && run_start >= 0) {
                const int left = run_start * kTileWidth;
                add_change({left, top, std::min(tile * kTileWidth, width) - left, rows});
                run_start = -1;
            }
        }
    }
}

void WindowPresenter::show(std::span<const std::uint32_t> rgb, ScreenSize size,
                           std::uint32_t border_rgb, const ScreenArea& drawn) {
    const Canvas now = canvas();
    // A picture not shown now is shown whole next time: what was drawn meanwhile is gone.
    if (now.surface == nullptr || now.width <= 0 || now.height <= 0 || size.width <= 0 ||
        size.height <= 0) {
        everything_ = true;
        return;
    }
    if (everything_ || now != shown_canvas_ || size.width != shown_size_.width ||
        size.height != shown_size_.height || border_rgb != shown_border_) {
        fit(now, size, border_rgb);
        if (!is_rgb_word(now.surface) && staging_ == nullptr) {
            everything_ = true;
            return;
        }
        draw_everything(rgb, border_rgb);
    } else {
        find_changes(rgb, drawn);
        sent_count_ = 0;
        for (int i = 0; i < change_count_; ++i) {
            draw_part(rgb, scaler_.covering(changes_[static_cast<std::size_t>(i)]));
        }
    }
    const auto pixels =
        static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    std::copy_n(rgb.begin(), pixels, shown_.begin());
    if (sent_count_ == 0) {
        return;  // nothing changed: nothing to send
    }
    // A failed update (the window's pixels made anew under way) is sent whole next time.
    everything_ = SDL_UpdateWindowSurfaceRects(window_, sent_.data(), sent_count_) != 0;
}

void WindowPresenter::toggle_fullscreen() {
    placement_.toggle_fullscreen();
    everything_ = true;
}

void WindowPresenter::update_refresh_interval() {
    int refresh = kRefreshWhenUnknown;
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        refresh = mode.refresh_rate;
    }
    refresh_interval_ = kNanosecondsPerSecond / refresh;
}

}  // namespace garvok
