#pragma once

#include <SDL_render.h>
#include <SDL_video.h>

#include <cstdint>
#include <span>

#include "platform/screen_image.h"
#include "platform/timing.h"

namespace garvok {

// The window and its renderer: shows the emulated picture at 4:3, sharp and centred, the rest
// of the window in the border colour. Presenting never waits for the display's refresh.
class WindowPresenter {
public:
    static constexpr int kDefaultScale = 3;  // 960 x 720

    static constexpr int kLargestScale = 8;

    // Opens the window, `scale` times 320 x 240 (or filling the desktop when `fullscreen`);
    // throws WindowError when it cannot.
    explicit WindowPresenter(int scale = kDefaultScale, bool fullscreen = false);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Whether drawing would be seen: not minimised or hidden.
    bool visible() const;

    // Draws the picture (size.width x size.height pixels of 0xRRGGBB) with the border around it
    // and shows it.
    void show(std::span<const std::uint32_t> rgb, ScreenSize size, std::uint32_t border_rgb);

    void toggle_fullscreen();
    // The textures are gone after a renderer reset; they are made again at the next showing.
    void forget_textures();

    // The display's refresh interval, read again when the window may have moved to another one.
    Nanoseconds refresh_interval() const { return refresh_interval_; }
    void update_refresh_interval();

    std::uint32_t window_id() const { return window_id_; }

private:
    bool ensure_source();
    bool ensure_enlarged(int width, int height);
    void destroy_textures();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;    // the emulated picture, one texel a pixel
    SDL_Texture* enlarged_ = nullptr;  // the picture enlarged by whole factors
    int enlarged_width_ = 0;
    int enlarged_height_ = 0;
    int max_texture_ = 4096;
    bool render_targets_ = false;
    std::uint32_t window_id_ = 0;
    Nanoseconds refresh_interval_ = 0;
};

}  // namespace garvok
