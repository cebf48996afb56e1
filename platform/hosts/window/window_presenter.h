#pragma once

#include <SDL_rect.h>
#include <SDL_surface.h>
#include <SDL_video.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/hosts/window/letterbox.h"
#include "platform/hosts/window/window_geometry.h"
#include "platform/hosts/window/window_placement.h"
#include "platform/machine/base/timing.h"
#include "platform/machine/screen/screen_image.h"

namespace garvok {

// The window: shows the emulated picture at 4:3, sharp and centred, the rest of the window in
// the border colour. The picture is enlarged into the window's own pixels on the processor, and
// only the parts that changed since the last showing are drawn and sent to the display, so a
// frame of play costs a few small copies instead of passes over the whole window. Presenting
// never waits for the display's refresh.
class WindowPresenter {
public:
    static constexpr int kLargestScale = 8;

    // Opens the window at the largest whole factor of 320 x 240 up to `largest_scale` that fits
    // the screen (WindowPlacement), or covering the screen when `fullscreen`; throws WindowError
    // when it cannot.
    explicit WindowPresenter(int largest_scale = kLargestScale, bool fullscreen = false);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Whether drawing would be seen: not minimised or hidden.
    bool visible() const;

    // Shows the picture (size.width x size.height pixels of 0xRRGGBB) with the border around it:
    // what changed since the last showing, or everything after a change of the window. `drawn`:
    // the part of the picture drawn since the last showing (Display::take_drawn); the rest is
    // as shown then.
    void show(std::span<const std::uint32_t> rgb, ScreenSize size, std::uint32_t border_rgb,
              const ScreenArea& drawn);

    // The whole factor of 320 x 240 the window started at.
    int scale() const { return placement_.scale(); }

    void toggle_fullscreen();
    bool fullscreen() const { return placement_.fullscreen(); }
    // The window's contents may be lost (exposed again, or its pixels made anew): the next
    // showing draws and sends all of it.
    void redraw_everything() { everything_ = true; }

    // The display's refresh interval, read again when the window may have moved to another one.
    Nanoseconds refresh_interval() const { return refresh_interval_; }
    void update_refresh_interval();

    std::uint32_t window_id() const { return window_id_; }

private:
    // The window's pixels as they are now, and the size of the part the display shows.
    struct Canvas {
        SDL_Surface* surface = nullptr;
        int width = 0;
        int height = 0;
        bool operator==(const Canvas&) const = default;
    };

    static constexpr int kMaxParts = 64;

    Canvas canvas();
    void fit(const Canvas& now, ScreenSize size, std::uint32_t border_rgb);
    void draw_everything(std::span<const std::uint32_t> rgb, std::uint32_t border_rgb);
    void find_changes(std::span<const std::uint32_t> rgb, const ScreenArea& drawn);
    void add_change(const PixelRect& source_part);
    void draw_part(std::span<const std::uint32_t> rgb, const PixelRect& part);
    std::uint32_t* picture_origin(int& pitch) const;

    SDL_Window* window_ = nullptr;
    std::uint32_t window_id_ = 0;
    Nanoseconds refresh_interval_ = 0;
    WindowGeometry geometry_;
    WindowPlacement placement_;

    Canvas shown_canvas_;
    SDL_Surface* staging_ = nullptr;  // 0xRRGGBB pixels, when the window's differ
    Letterbox box_;
    SharpScaler scaler_;
    std::vector<std::uint32_t> shown_;  // the emulated picture as last shown
    ScreenSize shown_size_;
    std::uint32_t shown_border_ = 0;
    bool everything_ = true;
    std::array<PixelRect, kMaxParts> changes_{};  // emulated pixels changed since, in parts
    int change_count_ = 0;
    std::array<SDL_Rect, kMaxParts> sent_{};  // window pixels to send to the display
    int sent_count_ = 0;
};

}  // namespace garvok
