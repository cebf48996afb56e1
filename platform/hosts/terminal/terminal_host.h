#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hosts/real_time/real_host.h"
#include "platform/hosts/speaker/audio_output.h"
#include "platform/hosts/terminal/terminal_capabilities.h"
#include "platform/hosts/terminal/terminal_input_parser.h"
#include "platform/hosts/terminal/terminal_pace.h"
#include "platform/hosts/terminal/terminal_picture.h"
#include "platform/hosts/terminal/terminal_session.h"
#include "platform/hosts/terminal/terminal_signals.h"
#include "platform/machine/screen/display.h"
#include "platform/session/recording/session_observer.h"

namespace garvok {

// How the machine in the terminal is set up: a real host's options, nothing of its own.
struct TerminalHostOptions : RealHostOptions {};

// The machine in the terminal it was started from: the emulated screen drawn in the terminal's
// cells, the keys read from its bytes, the speaker on the local audio device (none in a remote
// session, so that a server's speaker stays quiet), and the host's clocks. SIGINT, SIGTERM and
// SIGHUP, and the terminal going away, ask the program to end (QuitRequest from poll_input);
// so do ESC and Ctrl+C while the terminal is too small, when no other key counts.
//
// The program's time moves as in the window: only while the program waits, a wait ending at its
// deadline, keys taken once after a wait and stamped with a whole microsecond. It stands still
// while the terminal is too small to show the game and while the program is stopped (SIGTSTP).
// The terminal's output never holds it: an update goes out as the terminal takes it, the program
// plays on meanwhile, and the next update is made once the terminal has shown the last (it has
// answered the status request that follows each: TerminalPace), from the screen as it is then;
// so a slow link drops updates instead of delaying keys or showing the past. An update is made at
// a wait, once the drawing calls between two waits are all made, and no update is made on the
// way out: the terminal is given back as it shows the game last.
class TerminalHost final : public RealHost {
public:
    // Presentation's pace: at most one update of bytes per refresh of a 60 Hz display, and none
    // while the last is still on its way or not yet shown.
    static constexpr Nanoseconds kUpdateInterval = kNanosecondsPerSecond / 60;

    // Takes the terminal on standard input and output. Throws TerminalError, with the line to
    // show, when it cannot play there.
    explicit TerminalHost(const TerminalHostOptions& options = {});
    ~TerminalHost() override;
    // What to tell the player once the terminal is given back (why there was no sound, or none
    // from some point on); empty when nothing. Handed over once.
    std::string take_notice();

    void poll_input(InputSink& sink) override;

private:
    // Keys typed while the game's time stands still: Esc and Ctrl+C ask the program to end, the
    // others go nowhere.
    class KeysWhileHeld final : public InputSink {
    public:
        void key_down(const Keystroke& key) override;
        bool quit = false;
    };

    void handle_signals();
    void stop_for_the_shell();
    void fit_to_terminal();
    void update_hold();
    void take_input(InputSink& sink);
    void drop_typed_keys();
    bool input_within(Nanoseconds wait) const;
    bool read_terminal(InputSink& sink);
    Nanoseconds earliest_arrival() const;
    void sleep(std::optional<Nanoseconds> deadline) override;
    void sleep_until_event(std::optional<Nanoseconds> steady_wait);
    Nanoseconds keys_now() const { return clock_.unpaced_now(); }
    void present_if_due() override;
    void play(const Sound& sound) override { audio_.queue(sound); }
    void stop_playing(Cycles at) override { audio_.stop(at); }
    void pace_speaker(bool silenced, bool paused) override;
    void show_watch_status(std::string_view status) override;
    void send_title();
    bool title_on_its_way() const;
    void give_back_with_its_title();
    void present();
    void send_update_batch();
    void send_batch(std::string_view bytes);
    void take_last_answers();
    static Nanoseconds link_now();

    ColourDepth depth_;
    AudioOutput audio_;
    TerminalSignals signals_;
    TerminalSession session_;
    TerminalPicture picture_;
    TerminalInputParser keys_;
    TerminalPace pace_;
    std::string_view update_rest_;  // what is left to send of the update made last
    // What went out outside a batch since the last request (the way into the game's screen):
    // it crosses the link ahead of the next batch, and counts in it.
    std::size_t bytes_ahead_ = 0;
    int answers_read_ = 0;  // the status answers read, all told
    std::array<std::uint8_t, 4096> input_{};
    Nanoseconds nothing_pending_at_ = 0;  // when the terminal was last seen to have sent nothing
    bool quit_ = false;
    bool too_small_ = false;
    std::string notice_;
    // The terminal's title while a recording is watched: the latest status line (empty: the
    // terminal's own title); whether the terminal has yet to be told it; whether the title the
    // terminal had is saved on its stack (the sequence sent), to be put back; whether the
    // sequence that put it back may still be queued for the terminal, to be thrown away with
    // what is queued should the terminal take nothing more; and the bytes of the last change of
    // title sent, and whether they are the update on its way.
    std::string status_title_;
    bool title_changed_ = false;
    bool title_saved_ = false;
    bool title_restore_may_be_queued_ = false;
    std::string title_bytes_;
    bool title_sent_last_ = false;
};

}  // namespace garvok
