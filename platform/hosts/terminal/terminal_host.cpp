#include "platform/hosts/terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <SDL_hints.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/machine/base/timing.h"
#include "platform/machine/error.h"
#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

// The terminal's title: saved on its stack, set, and put back (xterm's window operations, which
// terminals without a title stack ignore).
constexpr std::string_view kSaveTitle = "\x1b[22;2t";
constexpr std::string_view kRestoreTitle = "\x1b[23;2t";
constexpr std::string_view kSetTitle = "\x1b]2;";
constexpr char kEndTitle = '\a';
constexpr int kTitleWaitMs = 200;
// The bytes of a change of title at most: the longest status line kept, and the sequences.
constexpr std::size_t kTitleRoom = 256;
constexpr std::size_t kLongestTitle =
    kTitleRoom - kSaveTitle.size() - kSetTitle.size() - sizeof kEndTitle;

// On the way out, the terminal's answers to the requests it has read are taken, so that none
// reaches the shell: up to the answer to a last request of another kind, which comes after them,
// the cursor's position (ESC [ 6 n, answered ESC [ row ; column R); for as long as the link may
// take (TerminalPace::last_answers_wait).
constexpr std::string_view kCursorPositionRequest = "\x1b[6n";

// Finds the cursor position report in the bytes the terminal sends, read after read.
class PositionReport {
public:
    // Reads a byte; true once it ends the report.
    bool read(std::uint8_t byte) {
        const bool digit = byte >= '0' && byte <= '9';
        if (byte == 0x1B) {
            step_ = Step::Escape;
        } else if (step_ == Step::Escape && byte == '[') {
            step_ = Step::Row;
        } else if (step_ == Step::Row && (digit || byte == ';')) {
            step_ = digit ? Step::Row : Step::Column;
        } else if (step_ == Step::Column && digit) {
        } else {
            const bool ends = step_ == Step::Column && byte == 'R';
            step_ = Step::None;
            return ends;
        }
        return false;
    }

private:
    enum class Step : std::uint8_t { None, Escape, Row, Column };
    Step step_ = Step::None;
};

// Ctrl+C's keystroke: its control code, 3.
constexpr std::uint8_t kCtrlC = pc_key::kCtrlA + 2;

// A session over ssh: the audio device, if any, is the server's, not the player's.
bool remote_session() {
    for (const char* name : {"SSH_CONNECTION", "SSH_TTY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

// SDL's audio brings up its event loop, which would take SIGINT and SIGTERM for itself; here
// the terminal host meets every signal.
void leave_signals_to_the_host() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// Before anything else: a terminal the game cannot play in is refused before the speaker opens.
ColourDepth probe_before_anything(bool monochrome) {
    leave_signals_to_the_host();
    const ColourDepth depth = probe_terminal(STDOUT_FILENO);
    require_utf8_terminal();
    return monochrome ? ColourDepth::Monochrome : depth;
}

}  // namespace

TerminalHost::TerminalHost(const TerminalHostOptions& options)
    : RealHost(options.observer, kUpdateInterval, options.watched),
      depth_(
          probe_before_anything(machine_start(options.watched, 0, options.monochrome).monochrome)),
      audio_(clock_, options.mute || remote_session(), NoSoundLine::HeldBack),
      session_(STDIN_FILENO, STDOUT_FILENO),
      picture_(depth_),
      keys_(sends_alt_in_eighth_bit(STDOUT_FILENO)) {
    status_title_.reserve(kLongestTitle);
    title_bytes_.reserve(kTitleRoom);
    if (!options.mute && remote_session()) {
        notice_ = no_sound_line("a remote session, so the speaker here stays quiet");
    }
    // A first request on its own, whose answer comes back at once from a terminal that answers,
    // before the first update is on its way; the way into the game's screen crosses before it.
    bytes_ahead_ = TerminalSession::way_in_bytes();
    send_batch({});
    fit_to_terminal();
    // The program's time starts once the terminal and the speaker are ready.
    start_program_time(local_time_of_day(), depth_ == ColourDepth::Monochrome);
}

// The title the terminal had goes back before the terminal is given back.
TerminalHost::~TerminalHost() {
    give_back_with_its_title();
}

std::string TerminalHost::take_notice() {
    if (std::optional<std::string> line = audio_.take_notice()) {
        notice_ = std::move(*line);
    }
    return std::exchange(notice_, std::string());
}

// Signals are noted by their handlers and met here, between the program's own steps.
void TerminalHost::handle_signals() {
    const SignalRequests requests = signals_.take();
    quit_ = quit_ || requests.quit;
    if (clock_.held() && (requests.resized || requests.continued || requests.stop)) {
        // What was typed while the game could not be seen goes before the size may free it.
        drop_typed_keys();
    }
    if (requests.stop) {
        stop_for_the_shell();
    }
    if (requests.continued) {
        // Stopped by SIGSTOP, say, and the shell may have changed the terminal meanwhile.
        session_.take_again();
        bytes_ahead_ = TerminalSession::way_in_bytes();
        fit_to_terminal();
    } else if (requests.resized) {
        fit_to_terminal();
    }
}

// SIGTSTP: the terminal goes back to the shell as it was, its title too, the game's time stands
// still, and the process stops; continued, it takes the terminal again, draws the whole picture
// and shows the status line in the title again (saving the shell's title anew).
void TerminalHost::stop_for_the_shell() {
    clock_.hold();
    audio_.set_held(true);
    give_back_with_its_title();
    signals_.stop_process();
    session_.take();
    bytes_ahead_ = TerminalSession::way_in_bytes();
    if (!pace_.heard()) {
        send_batch({});
    }
    signals_.take();  // the SIGCONT that woke it is met here
    fit_to_terminal();
}

// The picture is laid out for the terminal's size and drawn whole, once what is left of an update
// for the old size has been given up.
void TerminalHost::fit_to_terminal() {
    const TerminalSize size = session_.size();
    // A change of title on its way is a few bytes, and goes out whole. The rest of an update
    // given up takes its status request with it: one goes after what is left.
    if (!title_on_its_way() && session_.updates().give_up_rest()) {
        session_.updates().append(TerminalPace::kStatusRequest);
    }
    update_rest_ = {};
    session_.updates().reserve(std::max(TerminalPicture::largest_update_bytes(size), kTitleRoom) +
                               TerminalPace::kStatusRequest.size());
    picture_.resize(size);
    too_small_ = picture_.too_small();
    update_hold();
    schedule_.mark_dirty();
    present_if_due();
}

void TerminalHost::update_hold() {
    const bool hold = too_small_;
    if (hold) {
        clock_.hold();
    } else {
        clock_.release();
    }
    audio_.set_held(hold);
}

void TerminalHost::poll_input(InputSink& sink) {
    handle_signals();
    if (quit_ || session_.gone()) {
        time_.stop();
    }
    if (time_.keys_due()) {
        take_input(sink);
    }
}

// Keys are taken once after each wait, as ProgramTime says; until they may be, they stay unread
// in the terminal, and the next wait ends at once.
void TerminalHost::take_input(InputSink& sink) {
    ProgramTime::TakenKeystrokes keys = time_.take_keystrokes(sink);
    InputSink& player = take_watched_keys(keys, time_.may_take_keystrokes());
    if (clock_.held()) {
        drop_typed_keys();
    } else if (time_.may_take_keystrokes() || watching()) {
        // While a recording drives the game the player's keys are its controls, read at every
        // poll (paused, the program's time does not move).
        read_terminal(player);
        keys_.flush(keys_now(), player);
    }
    const bool stop_watching = settle_watching();
    if (quit_ || session_.gone() || stop_watching) {
        time_.stop();  // the keys of this poll are never acted on
    }
    keys.poll_ended();
}

void TerminalHost::KeysWhileHeld::key_down(const Keystroke& key) {
    const bool esc = key.kind == Keystroke::Kind::Character && key.code == pc_key::kEsc;
    const bool ctrl_c = key.kind == Keystroke::Kind::Character && key.code == kCtrlC;
    quit = quit || esc || ctrl_c;
}

// Typed where the game cannot be seen: ESC and Ctrl+C end the program at once, so that nobody
// is kept in a terminal too small to play; every other key is dropped, a key begun included.
// The game's clock stands still meanwhile, so the wait for what may follow an ESC is timed on
// the terminal's input itself.
void TerminalHost::drop_typed_keys() {
    KeysWhileHeld keys;
    read_terminal(keys);
    while (!keys.quit && !quit_ && keys_.deadline()) {
        if (!input_within(TerminalInputParser::kLoneEscWait)) {
            keys_.flush(*keys_.deadline(), keys);
            break;
        }
        read_terminal(keys);
    }
    keys_.discard();
    quit_ = quit_ || keys.quit;
}

// Whether the terminal sends something (or hangs up) within `wait`; a signal ends it sooner.
bool TerminalHost::input_within(Nanoseconds wait) const {
    pollfd ready{session_.input(), POLLIN, 0};
    const auto milliseconds =
        static_cast<int>((wait + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
    return poll(&ready, 1, milliseconds) != 0;
}

// Reads what the terminal has sent, without waiting. False once the terminal has gone.
bool TerminalHost::read_terminal(InputSink& sink) {
    for (;;) {
        const Nanoseconds looked_at = keys_now();
        pollfd ready{session_.input(), POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) {
            if ((ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                quit_ = true;
            }
            nothing_pending_at_ = looked_at;
            return !quit_;
        }
        const ssize_t count = read(session_.input(), input_.data(), input_.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            quit_ = true;  // the terminal hung up
            return false;
        }
        keys_.read(std::span<const std::uint8_t>(input_.data(), static_cast<std::size_t>(count)),
                   earliest_arrival(), keys_now(), sink);
        const int answers = keys_.take_status_answers();
        answers_read_ += answers;
        pace_.answered(answers, link_now());
    }
}

// The earliest that bytes read now may have come: now, as far as the host knows. But where they
// were already waiting when a lone ESC's time ran out (the host was busy writing a large update,
// say), they may have come within it, and are read as what follows that ESC: an arrow key split
// over two packets does not become ESC, [ and A.
Nanoseconds TerminalHost::earliest_arrival() const {
    const Nanoseconds now = keys_now();
    const std::optional<Nanoseconds> esc_deadline = keys_.deadline();
    if (esc_deadline && now >= *esc_deadline && nothing_pending_at_ < *esc_deadline) {
        return nothing_pending_at_;
    }
    return now;
}

// While the terminal is too small the game's time, and with it the schedule's clock, stands
// still, so the line asking for a larger terminal is shown at once. No update is made while the
// last one is still on its way, or before the terminal has shown it: the next one, made once it
// has, brings the terminal from it to the screen as it is then.
void TerminalHost::present_if_due() {
    if (display_ == nullptr || !session_.taken()) {
        return;
    }
    TerminalOutput& updates = session_.updates();
    updates.send_more();
    if (updates.sending() || !pace_.ready(link_now())) {
        return;
    }
    if (!update_rest_.empty()) {
        send_update_batch();
        return;
    }
    // A change of title goes out first, on its own; the picture follows once it is out.
    send_title();
    if (updates.sending() || !pace_.ready(link_now())) {
        return;
    }
    if (too_small_ ? schedule_.dirty() : schedule_.due(clock_.now())) {
        present();
    }
}

// The latest status line, if the terminal has yet to show it, goes out as the update on its own
// (none may be on its way): the title the terminal had saved first, or put back once watching
// has ended. Changes made while an update was on its way are never sent; only the latest.
void TerminalHost::send_title() {
    if (!title_changed_) {
        return;
    }
    title_changed_ = false;
    title_bytes_.clear();
    if (!status_title_.empty()) {
        if (!title_saved_) {
            title_bytes_ += kSaveTitle;
            title_saved_ = true;
        }
        title_bytes_ += kSetTitle;
        title_bytes_ += status_title_;
        title_bytes_ += kEndTitle;
    } else if (title_saved_) {
        title_bytes_ += kRestoreTitle;
        title_saved_ = false;
        title_restore_may_be_queued_ = true;
    }
    if (!title_bytes_.empty()) {
        send_batch(title_bytes_);
        title_sent_last_ = true;
    }
}

bool TerminalHost::title_on_its_way() const {
    return title_sent_last_ && session_.updates().sending();
}

// The terminal is given back (at the end, or to the shell for a while) with its own title: a
// change of title on its way goes out whole, and the sequence that puts the terminal's title
// back goes before the way back, where it was saved, or where the sequence sent may have been
// thrown away with what was queued for the terminal. The status line is shown again once the
// terminal is taken again.
//
// What the terminal has yet to show of the game goes unshown: it is thrown away with what is
// queued for it, so that the shell's screen comes back at once on a slow link.
void TerminalHost::give_back_with_its_title() {
    if (session_.taken() && title_on_its_way()) {
        session_.updates().finish_within(kTitleWaitMs);
    }
    const std::string_view restore = title_saved_ ? kRestoreTitle : std::string_view();
    const std::string_view restore_after_cancel =
        title_saved_ || title_restore_may_be_queued_ ? kRestoreTitle : std::string_view();
    update_rest_ = {};
    if (session_.taken()) {
        session_.leave_screen(restore, restore_after_cancel, pace_.unshown());
        take_last_answers();
        session_.restore_settings();
    }
    pace_.forget();
    title_saved_ = false;
    title_restore_may_be_queued_ = false;
    title_changed_ = !status_title_.empty();
}

void TerminalHost::pace_speaker(bool silenced, bool paused) {
    audio_.set_silenced(silenced);
    audio_.set_paused(paused);
}

// The status line goes in the terminal's title, as the window's does: it covers nothing of the
// picture, which fills a terminal of the exact size to its last cell. Where the terminal leaves
// a row free below the picture it shows there too, for a terminal that shows no title (the
// Linux console). Only printable ASCII is ever written.
void TerminalHost::show_watch_status(std::string_view status) {
    status_title_.clear();
    for (const char c : status.substr(0, kLongestTitle)) {
        status_title_ += c >= ' ' && c <= '~' ? c : ' ';
    }
    title_changed_ = true;
    picture_.set_status_line(status_title_);
    schedule_.mark_dirty();
    if (session_.taken() && !session_.updates().sending() && pace_.ready(link_now())) {
        send_title();
    }
}

void TerminalHost::present() {
    update_rest_ = picture_.update(*display_, display_->take_drawn());
    if (!update_rest_.empty()) {
        send_update_batch();
        title_sent_last_ = false;
    }
    schedule_.presented(clock_.now());
}

// The next batch of the update: as much as the link carries in a batch's time, to the end of the
// sequence or character there.
void TerminalHost::send_update_batch() {
    const std::size_t limit = pace_.batch_limit();
    const std::size_t length =
        update_rest_.size() <= limit ? update_rest_.size() : end_of_unit_at(update_rest_, limit);
    send_batch(update_rest_.substr(0, length));
    update_rest_.remove_prefix(length);
}

// A batch of output (an update or a part of one, a change of title; nothing but the request at the
// start), and the status request after it. None may be on its way.
void TerminalHost::send_batch(std::string_view bytes) {
    TerminalOutput& updates = session_.updates();
    updates.send(bytes);
    updates.append(TerminalPace::kStatusRequest);
    updates.send_more();
    pace_.requested(
        std::exchange(bytes_ahead_, 0) + bytes.size() + TerminalPace::kStatusRequest.size(),
        link_now());
}

// The way out of the game's screen is on its way; the answers to the requests the terminal has
// read come back meanwhile, and are taken here while the terminal is still raw (in the shell's
// settings they would be echoed and read as typed), with whatever else it sends. A terminal
// never heard to answer is not waited for.
void TerminalHost::take_last_answers() {
    if (!pace_.heard() || session_.gone() || !session_.write_all(kCursorPositionRequest)) {
        return;
    }
    PositionReport report;
    const Nanoseconds wait = pace_.last_answers_wait();
    const Nanoseconds give_up = link_now() + wait;
    for (Nanoseconds left = wait; left > 0; left = give_up - link_now()) {
        if (!input_within(left)) {
            continue;
        }
        const ssize_t count = read(session_.input(), input_.data(), input_.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            break;  // the terminal hung up
        }
        const auto bytes = std::span(input_.data(), static_cast<std::size_t>(count));
        if (std::any_of(bytes.begin(), bytes.end(),
                        [&](std::uint8_t b) { return report.read(b); })) {
            break;
        }
    }
    keys_.discard();
}

Nanoseconds TerminalHost::link_now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TerminalHost::sleep(std::optional<Nanoseconds> deadline) {
    handle_signals();
    if (quit_ || session_.gone()) {
        return;
    }
    present_if_due();
    const std::optional<Nanoseconds> gives_up = pace_.gives_up_at();
    std::optional<Nanoseconds> give_up_wait;
    const bool to_send = schedule_.dirty() || !update_rest_.empty() || title_changed_;
    if (gives_up && !pace_.ready(link_now()) && to_send) {
        // An update waiting for the terminal's answer goes anyway once the wait for it is over.
        give_up_wait = std::max<Nanoseconds>(*gives_up - link_now(), 0);
    }
    if (clock_.held()) {
        // Until the terminal is large enough, a signal, room for more of an update, or the end of
        // the wait for the terminal's answer.
        sleep_until_event(give_up_wait);
        handle_signals();
        return;
    }
    // Wake for a change still waiting for its update (or, while an update is on its way, for room
    // for more of it) and for a lone ESC's time running out.
    std::optional<Nanoseconds> until = deadline;
    const bool may_send = pace_.ready(link_now());
    if (!session_.updates().sending() && may_send) {
        until = earlier_of(until, schedule_.next_present());
    }
    if (!deadline) {
        // Waiting for a key: once nothing is left to play, the audio device is closed until the
        // next sound, so that the wait costs nothing.
        until = earlier_of(until, audio_.close_when_idle(clock_.now()));
    }
    // The program's moments are reached at its pace (never while paused); a lone ESC's time
    // runs on the steady clock.
    std::optional<Nanoseconds> steady_wait = until ? clock_.steady_until(*until) : std::nullopt;
    if (const std::optional<Nanoseconds> esc = keys_.deadline()) {
        steady_wait = earlier_of(steady_wait, std::max<Nanoseconds>(*esc - keys_now(), 0));
    }
    if (give_up_wait) {
        steady_wait = earlier_of(steady_wait, *give_up_wait);
    }
    sleep_until_event(steady_wait);
    handle_signals();
}

// Sleeps for `steady_wait` on the steady clock (none: without end), until a byte from the
// terminal, a signal, or room in the terminal for more of the update on its way.
void TerminalHost::sleep_until_event(std::optional<Nanoseconds> steady_wait) {
    timespec timeout{};
    if (steady_wait) {
        const Nanoseconds remaining = *steady_wait;
        if (remaining <= 0) {
            return;
        }
        timeout.tv_sec = static_cast<time_t>(remaining / kNanosecondsPerSecond);
        timeout.tv_nsec = static_cast<long>(remaining % kNanosecondsPerSecond);
    }
    const TerminalOutput& updates = session_.updates();
    std::array<pollfd, 3> watched = {
        pollfd{session_.input(), POLLIN, 0}, pollfd{signals_.wake_fd(), POLLIN, 0},
        pollfd{updates.waiting_for_room() ? updates.descriptor() : -1, POLLOUT, 0}};
    const int ready =
        ppoll(watched.data(), watched.size(), steady_wait ? &timeout : nullptr, nullptr);
    if (ready == 0) {
        nothing_pending_at_ = keys_now();  // the whole sleep passed without a byte
    } else if (ready > 0 && watched[2].revents != 0) {
        session_.updates().room_reported();  // room for more, or an error the next write meets
    }
}

}  // namespace garvok
