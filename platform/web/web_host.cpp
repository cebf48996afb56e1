#include "platform/web/web_host.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/base/timing.h"
#include "platform/keyboard/pc_keyboard.h"
#include "platform/screen/screen_image.h"
#include "platform/web/changed_area.h"

// The browser side, in js/ (garvokBrowser, joined in js/browser.js). Times cross as
// milliseconds (the page's clock) or seconds of the timeline, as doubles, which hold every value
// here exactly enough.

EM_JS(double, js_now_ms, (), { return garvokBrowser.now(); });
EM_JS(double, js_time_of_day_ms, (), { return garvokBrowser.timeOfDay(); });
EM_ASYNC_JS(void, js_wait, (double until_ms),
            { await new Promise(function(resolve) { garvokBrowser.sleep(until_ms, resolve); }); });
EM_JS(int, js_take_input, (char* key, int key_size, char* code, int code_size, int* flags),
      { return garvokBrowser.takeInput(key, key_size, code, code_size, flags); });
EM_JS(void, js_present,
      (const std::uint8_t* rgba, int width, int height, int border, int x, int y, int changed_width,
       int changed_height),
      {
          garvokBrowser.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height,
                                border, x, y, changed_width, changed_height);
      });
EM_JS(void, js_sound_queued, (double start, double end, int frequency, int rest),
      { garvokBrowser.soundQueued(start, end, frequency, rest != 0); });
EM_JS(void, js_sound_stopped, (double at), { garvokBrowser.soundStopped(at); });
EM_JS(void, js_program_ended, (int status), { garvokBrowser.programEnded(status); });

namespace garvok {

namespace {

// What js_take_input returns; the same numbers as js/input.js's Input.
enum InputKind : int {
    kNoInput = 0,
    kKeyDown = 1,
    kKeyUp = 2,
    kReleaseAll = 3,  // the page lost the keyboard: focus gone or page hidden
    kTap = 4,         // a tap or click on the picture: the space bar
    kEscButton = 5,   // the button below the picture: ESC
};

// Bits of js_take_input's flags.
enum InputFlag : int {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kMeta = 8,
    kAltGraph = 16,
    kNumLock = 32,
    kRepeat = 64,
};

double cycles_to_seconds(Cycles cycles) {
    return static_cast<double>(cycles) / static_cast<double>(kTimerInputHz);
}

BrowserModifiers modifiers_of(int flags) {
    return {(flags & kShift) != 0, (flags & kCtrl) != 0,     (flags & kAlt) != 0,
            (flags & kMeta) != 0,  (flags & kAltGraph) != 0, (flags & kNumLock) != 0};
}

}  // namespace

WebHost::WebHost()
    : rgb_(kMaxScreenPixels),
      shown_rgb_(kMaxScreenPixels),
      rgba_(kMaxScreenPixels * 4),
      program_time_(page_clock()) {
    time_of_day_at_origin_ =
        std::llround(js_time_of_day_ms() * static_cast<double>(kNanosecondsPerMillisecond)) -
        program_time_;
}

void WebHost::attach(const Display& display) {
    display_ = &display;
    changed_ = true;
    present_if_changed();
}

Nanoseconds WebHost::page_clock() {
    return std::llround(js_now_ms() * static_cast<double>(kNanosecondsPerMillisecond));
}

void WebHost::poll_input(InputSink& sink) {
    // Key names are short ("ArrowDown", "NumpadEnter", one character); longer ones are none of
    // the PC's keys and are cut, which leaves them unknown.
    std::array<char, 32> key{};
    std::array<char, 32> code{};
    int flags = 0;
    for (;;) {
        const int kind = js_take_input(key.data(), static_cast<int>(key.size()), code.data(),
                                       static_cast<int>(code.size()), &flags);
        if (kind == kNoInput) {
            break;
        }
        switch (kind) {
            case kKeyDown:
                keyboard_.key_down(key.data(), code.data(), modifiers_of(flags),
                                   (flags & kRepeat) != 0, page_clock(), sink);
                break;
            case kKeyUp: keyboard_.key_up(key.data(), code.data()); break;
            case kReleaseAll: keyboard_.release_all(); break;
            case kTap: sink.key_down(KeyDown::character(pc_key::kSpace)); break;
            case kEscButton: sink.key_down(KeyDown::character(pc_key::kEsc)); break;
            default: break;
        }
    }
    keyboard_.deliver_repeats(page_clock(), sink);
}

void WebHost::wait(std::optional<Nanoseconds> deadline) {
    present_if_changed();
    std::optional<Nanoseconds> until = deadline;
    if (const std::optional<Nanoseconds> repeat = keyboard_.next_repeat()) {
        until = until ? std::min(*until, *repeat) : *repeat;
    }
    js_wait(until ? static_cast<double>(*until) / static_cast<double>(kNanosecondsPerMillisecond)
                  : -1.0);
    const Nanoseconds reached = page_clock();
    program_time_ = time_after_wait(program_time_, deadline, reached);
}

void WebHost::sound_queued(const Sound& sound) {
    js_sound_queued(cycles_to_seconds(sound.start), cycles_to_seconds(sound.end), sound.frequency,
                    sound.rest ? 1 : 0);
}

void WebHost::sound_stopped(Cycles at) {
    js_sound_stopped(cycles_to_seconds(at));
}

// The screen goes to the page when the program waits, unless it is the one the page shows, with
// the part of it that changed: the canvas changes at most once a wait however often the game
// draws, and not at all while the picture stays the same.
void WebHost::present_if_changed() {
    if (display_ == nullptr || !changed_) {
        return;
    }
    changed_ = false;
    render_screen(*display_, rgb_);
    const ScreenSize size = screen_image_size(*display_);
    const std::uint32_t border = border_rgb(*display_);
    ChangedArea changed{0, 0, size.width, size.height};
    if (size.width == shown_width_ && size.height == shown_height_ && border == shown_border_) {
        changed = changed_area(shown_rgb_, rgb_, size.width, size.height);
        if (changed.empty()) {
            return;
        }
    }
    rgb_.swap(shown_rgb_);
    shown_width_ = size.width;
    shown_height_ = size.height;
    shown_border_ = border;
    // R, G, B, A in memory: one little-endian word a pixel (WebAssembly is little-endian).
    for (int y = changed.y; y < changed.y + changed.height; ++y) {
        for (int x = changed.x; x < changed.x + changed.width; ++x) {
            const auto i = static_cast<std::size_t>(y * size.width + x);
            const std::uint32_t pixel = shown_rgb_[i];
            const std::uint32_t rgba =
                0xFF000000u | (pixel & 0xFFu) << 16 | (pixel & 0xFF00u) | (pixel >> 16 & 0xFFu);
            std::memcpy(&rgba_[4 * i], &rgba, sizeof rgba);
        }
    }
    js_present(rgba_.data(), size.width, size.height, static_cast<int>(border), changed.x,
               changed.y, changed.width, changed.height);
}

void WebHost::program_ended(int status) {
    present_if_changed();
    js_program_ended(status);
}

}  // namespace garvok
