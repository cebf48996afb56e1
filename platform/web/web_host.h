#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/screen/display.h"
#include "platform/web/browser_keys.h"

namespace garvok {

// The browser: the page's clock (performance.now(), held while the page is hidden), waiting by
// handing control back to the browser until a deadline or an event (ASYNCIFY suspends the
// program inside wait(), so the game's code does not change), the page's keys, taps and
// buttons, the #screen canvas, and Web Audio as the speaker. The browser side of each of these
// lives in js/, one file a part; this class calls it through small EM_JS functions.
class WebHost final : public Host, public ScreenObserver {
public:
    WebHost();

    // The display the page shows.
    void attach(const Display& display);

    // The program's time: it moves only while the program waits, and a wait ends at its
    // deadline even when the browser woke the page a little late, as in the window.
    Nanoseconds now() override { return program_time_; }
    void poll_input(InputSink& sink) override;
    void wait(std::optional<Nanoseconds> deadline) override;
    void sound_queued(const Sound& sound) override;
    void sound_stopped(Cycles at) override;
    Nanoseconds time_of_day() override { return time_of_day_at_origin_ + program_time_; }
    // The page is a colour display.
    bool started_monochrome() override { return false; }

    void screen_changed() override { changed_ = true; }

    // The program has ended with `status`: the canvas keeps its last screen and the page says
    // that a key or a click starts the game again.
    void program_ended(int status);

private:
    // The page's clock: performance.now() since the start, held while the page is hidden.
    static Nanoseconds page_clock();
    void present_if_changed();

    BrowserKeyboard keyboard_;
    const Display* display_ = nullptr;
    std::vector<std::uint32_t> rgb_;  // the rendered screen, made once
    // What the page shows now, rendered and as the canvas's ImageData wants it: a screen drawn
    // again the same is not sent again, and only the part that changed is converted.
    std::vector<std::uint32_t> shown_rgb_;
    std::vector<std::uint8_t> rgba_;
    int shown_width_ = 0;
    int shown_height_ = 0;
    std::uint32_t shown_border_ = 0;
    bool changed_ = true;
    Nanoseconds time_of_day_at_origin_ = 0;
    Nanoseconds program_time_ = 0;
};

}  // namespace garvok
