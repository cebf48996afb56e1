// garvok --terminal over a slow link: a pseudo-terminal whose far end is read at a fixed number
// of bytes a second, 960 (9600 baud) or 5600 (56 kbit/s), while keys are typed into it. The
// picture cannot keep up, and must not hold the game: each key is taken, by the recording's
// stamps, when it was typed; ESC, ESC ends the program at once; the picture catches up once the
// link takes it; the replay of the session's recording logs what the session logged; and the
// terminal is given back with its settings as they were and the way back out of the game's
// screen whole, after nothing cut short but a sequence a CAN ends. And on a link that keeps up,
// every batch the terminal is sent leaves it showing a whole frame of a crash, never a step's
// erase without its redraw.

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/program.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/hosts/terminal/terminal_pace.h"
#include "platform/hosts/terminal/terminal_picture.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "platform/session/script/replay_script.h"
#include "tests/support/replay_runs.h"
#include "tests/terminal/slow_pty.h"
#include "tests/terminal/vt_screen.h"

namespace garvok::test {
namespace {

using namespace std::chrono_literals;
using SystemClock = std::chrono::system_clock;

// What the game's screen is entered and left by (TerminalSession's): on the way out the cursor
// goes to the start of the clean line below the picture, for a terminal without an alternate
// screen; and the CAN that may end a sequence cut short before the way back.
constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
constexpr std::string_view kLeaveScreen = "\x1b[?7h\x1b[?25h\x1b[?1049l";
std::string leave_for(int rows) {
    return "\x1b[0m\x1b[" + std::to_string(rows) + ";1H\n" + std::string(kLeaveScreen);
}
constexpr char kCancel = '\x18';
constexpr std::string_view kPositionRequest = "\x1b[6n";
// While a recording is watched the terminal's title is saved on its stack, and put back last.
constexpr std::string_view kSaveTitle = "\x1b[22;2t";
constexpr std::string_view kRestoreTitle = "\x1b[23;2t";

// Keys are taken at the end of the game's next wait, a frame of 57 ms at most, and a lone ESC
// once 50 ms pass with nothing after it; a blocked host takes them seconds late.
constexpr double kKeyLateness = 0.25;  // seconds
// The program's time trails the clock by the work between waits, a few milliseconds.
constexpr double kKeyEarliness = 0.1;
// ESC on the verdict ends the program within a second, however slow the link.
constexpr auto kEndAfterEsc = 1000ms;

struct TypedKey {
    double at;  // seconds after the program started
    std::string bytes;
    std::string name;  // as the recording names it
};

// Seconds since local midnight at a moment of the system's clock, as the recording's clock line
// counts them.
double time_of_day(SystemClock::time_point moment) {
    const std::time_t seconds = SystemClock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double fraction =
        std::chrono::duration<double>(moment - SystemClock::from_time_t(seconds)).count();
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

struct RecordedKey {
    double at;  // milliseconds of the program's time
    std::string name;
};

struct Recording {
    double clock = -1;  // seconds since midnight at the program's time 0
    std::vector<RecordedKey> keys;
};

Recording parse_recording(const std::string& text) {
    Recording recording;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "clock") {
            int hours = 0;
            int minutes = 0;
            double seconds = 0;
            char colon = 0;
            words >> hours >> colon >> minutes >> colon >> seconds;
            recording.clock = hours * 3600.0 + minutes * 60.0 + seconds;
        } else if (word == "at") {
            RecordedKey key;
            std::string what;
            words >> key.at >> what >> key.name;
            if (what == "key") {
                recording.keys.push_back(key);
            }
        }
    }
    return recording;
}

// What is wrong with the bytes a terminal read (empty if nothing): the way into the game's
// screen, then whole characters and control sequences, then the way back (and the request for
// the cursor's position whose answer tells the game that the terminal has read it); only where
// a CAN comes right before the way back may the last of them be cut short.
std::string stream_fault(std::string_view bytes, int rows) {
    const std::string kLeave = leave_for(rows);
    if (!bytes.starts_with(kEnter)) {
        return "the game's screen is not entered first";
    }
    if (bytes.ends_with(kPositionRequest)) {
        bytes.remove_suffix(kPositionRequest.size());
    }
    if (!bytes.ends_with(kLeave)) {
        return "the way back is not the last thing read";
    }
    std::string_view body = bytes.substr(0, bytes.size() - kLeave.size());
    if (body.ends_with(kRestoreTitle)) {
        body.remove_suffix(kRestoreTitle.size());  // the terminal's own title put back
    }
    const bool cancelled = body.ends_with(kCancel);
    if (cancelled) {
        body.remove_suffix(1);
    }
    if (body.find(kCancel) != std::string_view::npos) {
        return "a CAN that is not right before the way back";
    }
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(body[at]); };
    std::size_t at = 0;
    while (at < body.size()) {
        std::size_t length = 1;
        bool whole = true;
        if (byte(at) == 0x1B && at + 1 < body.size() && body[at + 1] == ']') {
            // A title, to its BEL.
            const std::size_t bell = body.find('\a', at);
            whole = bell != std::string_view::npos;
            length = whole ? bell + 1 - at : body.size() - at;
        } else if (byte(at) == 0x1B) {
            if (at + 1 < body.size() && body[at + 1] != '[') {
                return "an ESC without [ or ] at byte " + std::to_string(at);
            }
            length = 2;
            while (at + length < body.size() && byte(at + length) < 0x40) {
                ++length;
            }
            whole = at + length < body.size();
            ++length;  // the final byte
        } else if (byte(at) >= 0x80) {
            length = byte(at) >= 0xF0 ? 4 : byte(at) >= 0xE0 ? 3 : byte(at) >= 0xC0 ? 2 : 0;
            if (length == 0) {
                return "a stray continuation byte at byte " + std::to_string(at);
            }
            for (std::size_t i = 1; i < length && whole; ++i) {
                whole = at + i < body.size() && (byte(at + i) & 0xC0) == 0x80;
                if (!whole && at + i < body.size()) {
                    return "a character broken at byte " + std::to_string(at);
                }
            }
        }
        if (!whole && !cancelled) {
            return "cut short at byte " + std::to_string(at) + " before the way back";
        }
        at += length;
    }
    return {};
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

std::vector<std::string> terminal_environment() {
    std::vector<std::string> environment = {"TERM=xterm-256color",  "COLORTERM", "NO_COLOR",
                                            "SSH_CONNECTION",       "SSH_TTY",   "SSH_CLIENT",
                                            "SDL_AUDIODRIVER=dummy"};
    // In UTF-8, whatever locale runs the tests.
    environment.insert(environment.end(), {"LANG=C.UTF-8", "LC_ALL", "LC_CTYPE"});
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
    environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
    return environment;
}

// garvok on a slow link of its own, recording the session.
class SlowGarvok {
public:
    SlowGarvok(int columns, int rows, int bytes_per_second, bool silent = false)
        : dir_(scratch_directory(std::string("slow-link-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name())),
          pty_(columns, rows, bytes_per_second, silent),
          rows_(rows) {
        tcgetattr(pty_.near_end(), &settings_before_);
        pty_.start({GARVOK_EXECUTABLE, "--terminal", "--mute", "--record", recording_path(),
                    "--log", (dir_ / "session.log").string()},
                   terminal_environment(), (dir_ / "stderr.txt").string());
        started_ = SlowPty::Clock::now();
    }
    ~SlowGarvok() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    SlowPty& pty() { return pty_; }
    std::string recording_path() const { return (dir_ / "session.txt").string(); }
    std::string recording() const { return read_file(recording_path()); }
    std::string errors() const { return read_file(dir_ / "stderr.txt"); }

    // Types the key at its time after the start, and notes when.
    void type(const TypedKey& key) {
        std::this_thread::sleep_until(started_ + std::chrono::duration<double>(key.at));
        typed_.push_back(SystemClock::now());
        typed_steady_.push_back(SlowPty::Clock::now());
        pty_.type(key.bytes);
    }
    SystemClock::time_point last_typed() const { return typed_.back(); }
    // When the key typed `i`th went in, on the far end's clock.
    SlowPty::Clock::time_point typed_at(std::size_t i) const { return typed_steady_.at(i); }
    SlowPty::Clock::time_point started() const { return started_; }

    // Checks that the recording holds the keys typed, each taken when it was typed.
    void expect_keys_taken_as_typed(const std::vector<TypedKey>& keys) const {
        const Recording recording = parse_recording(this->recording());
        ASSERT_GE(recording.clock, 0) << this->recording();
        ASSERT_EQ(recording.keys.size(), keys.size()) << this->recording();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(recording.keys[i].name, keys[i].name);
            // The moment the game took it, by its stamp, less the moment it was typed.
            const double late =
                recording.clock + recording.keys[i].at / 1000.0 - time_of_day(typed_[i]);
            EXPECT_LE(late, kKeyLateness) << keys[i].name << " typed at " << keys[i].at << " s";
            EXPECT_GE(late, -kKeyEarliness) << keys[i].name << " typed at " << keys[i].at << " s";
        }
    }

    // Whether the game, replayed with the keys recorded so far, waits for another key at the
    // end (at the verdict, say) rather than ending by them.
    bool replay_waits_for_a_key() const {
        const std::filesystem::path replay_dir = dir_ / "replay-so-far";
        std::filesystem::create_directories(replay_dir);
        const Recording parsed = parse_recording(recording());
        const double stop = parsed.keys.empty() ? 0 : parsed.keys.back().at + 5000;
        const CommandRun run =
            run_replay_command(recording() + "stop " + std::to_string(stop) + "\n", replay_dir);
        constexpr int kReplayStopped = 3;  // garvok-replay's status where the stop came first
        return run.status == kReplayStopped;
    }

    // The replay of the recording logs what the session logged, times and all.
    void expect_replay_logs_the_same() const {
        const std::filesystem::path replay_dir = dir_ / "replay";
        std::filesystem::create_directories(replay_dir);
        const CommandRun run = run_replay_command(recording(), replay_dir);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, read_file(dir_ / "session.log")) << "recording:\n" << recording();
    }

    // Once the program has ended: what the terminal read, and its settings, are as they were.
    void expect_terminal_given_back() {
        pty_.read_fast();
        EXPECT_TRUE(pty_.wait_until_quiet(300ms, 30s));
        const std::string read = pty_.received();
        EXPECT_EQ(stream_fault(read, rows_), "")
            << "the last bytes read: "
            << testing::PrintToString(
                   read.substr(read.size() - std::min<std::size_t>(read.size(), 60)));
        termios after{};
        tcgetattr(pty_.near_end(), &after);
        EXPECT_TRUE(same_settings(after, settings_before_)) << "the terminal's settings";
    }

private:
    std::filesystem::path dir_;
    SlowPty pty_;
    int rows_;
    termios settings_before_{};
    SlowPty::Clock::time_point started_;
    std::vector<SystemClock::time_point> typed_;
    std::vector<SlowPty::Clock::time_point> typed_steady_;
};

// Seconds from `from` to `to`.
double seconds(SlowPty::Clock::time_point from, SlowPty::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The end of the character or control sequence that starts at `at`, if `bytes` holds all of it.
std::optional<std::size_t> unit_end(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t end = at + 1;
    if (byte(at) == 0x1B) {
        if (at + 1 >= bytes.size()) {
            return std::nullopt;
        }
        const bool title = bytes[at + 1] == ']';
        end = at + 2;
        while (end < bytes.size() && (title ? bytes[end] != '\a' : byte(end) < 0x40)) {
            ++end;
        }
        ++end;  // the final byte, or the title's BEL
    } else if (byte(at) >= 0xC0) {
        end = at + (byte(at) >= 0xF0 ? 4 : byte(at) >= 0xE0 ? 3 : 2);
    }
    return end <= bytes.size() ? std::optional<std::size_t>(end) : std::nullopt;
}

// What the far end showed as it read the stream: its screen, read by read, as a terminal has it
// at the end of each read (the last character or sequence read in part waits for the rest). The
// way out is left out, and so is what a CAN cut short before it.
class FarEnd {
public:
    FarEnd(const SlowPty& pty, int columns, int rows)
        : stream_(pty.received()), reads_(pty.reads()), columns_(columns), rows_(rows) {
        picture_end_ = std::min(stream_.find(leave_for(rows)), stream_.size());
        const std::string_view before = std::string_view(stream_).substr(0, picture_end_);
        if (before.ends_with(kRestoreTitle)) {
            picture_end_ -= kRestoreTitle.size();
        }
        if (picture_end_ > 0 && stream_[picture_end_ - 1] == kCancel) {
            --picture_end_;
        }
    }

    // When the far end's screen first met `holds`, at `from` or after; none if it never did.
    template <typename Holds>
    std::optional<SlowPty::Clock::time_point> first(SlowPty::Clock::time_point from, Holds holds) {
        VtScreen screen(columns_, rows_);
        std::size_t applied = 0;
        for (const SlowPty::Read& read : reads_) {
            const std::size_t end = std::min(read.end, picture_end_);
            std::size_t whole = applied;
            for (std::optional<std::size_t> next = unit_end(stream_, whole);
                 whole < end && next && *next <= end; next = unit_end(stream_, whole)) {
                whole = *next;
            }
            screen.apply(std::string_view(stream_).substr(applied, whole - applied));
            applied = whole;
            if (read.at >= from && holds(screen)) {
                faults_ = screen.faults;
                return read.at;
            }
        }
        faults_ = screen.faults;
        return std::nullopt;
    }
    // The screen as the way out found it.
    VtScreen last_picture() const {
        VtScreen screen(columns_, rows_);
        screen.apply(std::string_view(stream_).substr(0, picture_end_));
        return screen;
    }
    // When the far end had read the way out whole; none if it never did.
    std::optional<SlowPty::Clock::time_point> way_out_read() const {
        const std::size_t at = stream_.find(leave_for(rows_));
        for (const SlowPty::Read& read : reads_) {
            if (at != std::string::npos && read.end >= at + leave_for(rows_).size()) {
                return read.at;
            }
        }
        return std::nullopt;
    }
    const std::vector<std::string>& faults() const { return faults_; }

private:
    std::string stream_;
    std::vector<SlowPty::Read> reads_;
    int columns_;
    int rows_;
    std::size_t picture_end_;
    std::vector<std::string> faults_;
};

TEST(TerminalLink, At9600BaudKeysAreTakenAsTypedAndEscEscEndsTheGameAtOnce) {
    SlowGarvok garvok(80, 25, 960);
    ASSERT_EQ(garvok.pty().failure(), "");
    std::vector<TypedKey> keys = {
        {1.0, " ", "space"}, {2.0, "a", "a"}, {3.0, "b", "b"},      {4.0, "c", "c"},
        {5.0, "d", "d"},     {6.0, "e", "e"}, {7.0, "\x1b", "esc"}, {8.2, "\x1b", "esc"},
    };
    for (const TypedKey& key : keys) {
        garvok.type(key);
    }
    std::optional<int> status = garvok.pty().wait_for_exit(kEndAfterEsc);
    // An ESC typed while the car and the Garvok burst (the traffic is the clock's) is taken once
    // the crash is over, and the verdict then waits for a key pressed after it: the second ESC,
    // typed before, ends nothing, and the player presses it again. The replay says so.
    if (!status && garvok.replay_waits_for_a_key()) {
        keys.push_back({seconds(garvok.started(), SlowPty::Clock::now()), "\x1b", "esc"});
        garvok.type(keys.back());
        status = garvok.pty().wait_for_exit(kEndAfterEsc);
    }
    EXPECT_EQ(status, std::optional<int>(0)) << "not ended within a second of ESC";
    if (!status) {
        garvok.pty().read_fast();
        EXPECT_EQ(garvok.pty().wait_for_exit(60s), std::optional<int>(0));
    }
    garvok.expect_keys_taken_as_typed(keys);
    garvok.expect_replay_logs_the_same();
    garvok.expect_terminal_given_back();
    // What the link had yet to carry is thrown away: the terminal is back at once.
    const std::optional<SlowPty::Clock::time_point> way_out =
        FarEnd(garvok.pty(), 80, 25).way_out_read();
    ASSERT_TRUE(way_out);
    const double back = seconds(garvok.typed_at(keys.size() - 1), *way_out);
    EXPECT_LE(back, 1.0);
    std::printf("960 B/s: the shell's screen back %.2f s after ESC, ESC\n", back);
    EXPECT_EQ(garvok.errors(), "");
}

// The verdict's screen as the replay runner has it once the recorded keys have been taken.
Display replayed_verdict(const std::string& recording) {
    const Recording parsed = parse_recording(recording);
    Display display;
    replay(recording + "stop " + std::to_string(parsed.keys.back().at + 2000) + "\n", display);
    return display;
}

// Cells that look different (a blank's foreground does not show).
int cells_that_differ(const VtScreen& a, const VtScreen& b) {
    int differ = 0;
    for (int row = 0; row < a.rows(); ++row) {
        for (int column = 0; column < a.columns(); ++column) {
            const VtCell& x = a.cell(row, column);
            const VtCell& y = b.cell(row, column);
            const bool same = x.character == y.character && x.background == y.background &&
                              (x.character == U' ' || x.foreground == y.foreground);
            differ += same ? 0 : 1;
        }
    }
    return differ;
}

TEST(TerminalLink, At56KbitTheTitleTakesItsKeyWhileDrawnAndThePictureCatchesUp) {
    SlowGarvok garvok(320, 100, 5600);
    ASSERT_EQ(garvok.pty().failure(), "");
    // The title takes some ten seconds to draw at this rate; the space bar comes long before.
    const std::vector<TypedKey> keys = {
        {2.0, " ", "space"}, {3.0, "a", "a"}, {4.0, "b", "b"}, {5.0, "\x1b", "esc"}};
    for (const TypedKey& key : keys) {
        garvok.type(key);
    }
    // The verdict waits for a key: once the link has taken all there is, the terminal shows it
    // as a terminal drawn whole from the replay's screen does.
    std::this_thread::sleep_for(1s);
    garvok.pty().read_fast();
    ASSERT_TRUE(garvok.pty().wait_until_quiet(500ms, 30s));
    const std::string read = garvok.pty().received();
    ASSERT_TRUE(read.starts_with(kEnter));
    VtScreen shown(320, 100);
    shown.apply(std::string_view(read).substr(kEnter.size()));
    EXPECT_TRUE(shown.faults.empty()) << shown.faults.front();
    garvok.expect_keys_taken_as_typed(keys);

    const Display verdict = replayed_verdict(garvok.recording());
    TerminalPicture picture(ColourDepth::Colours256);
    picture.resize(TerminalPicture::kExact);
    VtScreen expected(320, 100);
    expected.apply(picture.update(verdict));
    EXPECT_EQ(cells_that_differ(shown, expected), 0) << "the verdict";

    garvok.type({7.0, "x", "x"});
    EXPECT_EQ(garvok.pty().wait_for_exit(kEndAfterEsc), std::optional<int>(0));
    garvok.expect_replay_logs_the_same();
    garvok.expect_terminal_given_back();
    EXPECT_EQ(garvok.errors(), "");
}

// The titles a terminal read, in runs: those with no byte of the picture between them.
struct TitlesRead {
    std::vector<std::string> titles;
    std::size_t longest_run = 0;
};

TitlesRead titles_read(std::string_view bytes) {
    constexpr std::string_view kSetTitle = "\x1b]2;";
    TitlesRead read;
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with(kSetTitle) && rest.find('\a') != std::string_view::npos) {
            const std::size_t bell = rest.find('\a');
            read.titles.emplace_back(rest.substr(kSetTitle.size(), bell - kSetTitle.size()));
            read.longest_run = std::max(read.longest_run, ++run);
            at += bell + 1;
        } else if (rest.starts_with(kSaveTitle) || rest.starts_with(kRestoreTitle)) {
            at += kSaveTitle.size();
        } else {
            run = 0;
            ++at;
        }
    }
    return read;
}

// Watching over a 9600 baud link, the status line moves on every second of the recording (eight
// times a second at 8x) while an update of the picture takes a second or more to go out. Once an
// update is out the terminal is told the latest status alone, then the next update follows: titles
// never queue up behind an update, stale by the time they are read. (The link's own queue holds
// seconds of updates, which the end throws away: watched at 8x from the start, the recording is
// over before an update gets through; so it plays at 1x until the terminal has read a second
// title, and at 8x from there.)
TEST(TerminalLink, At9600BaudWatchingOnlyTheLatestTitleFollowsEachUpdate) {
    const std::filesystem::path dir = scratch_directory("slow-link-watch");
    SlowPty pty(80, 25, 960);
    ASSERT_EQ(pty.failure(), "");
    const std::string recording = std::string(GARVOK_SOURCE_DIR) +
                                  "/tests/programs/garvok/recordings/watched-driver-point.script";
    pty.start({GARVOK_EXECUTABLE, "--terminal", "--mute", "--watch", recording},
              terminal_environment(), (dir / "stderr.txt").string());
    // The first updates take seconds; once the terminal has read a second title, the right arrow
    // three times, 1x to 8x, each well after a lone ESC's wait.
    const auto give_up = SlowPty::Clock::now() + 60s;
    while (titles_read(pty.received()).titles.size() < 2 && SlowPty::Clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    for (int press = 0; press < 3; ++press) {
        pty.type("\x1b[C");
        std::this_thread::sleep_for(150ms);
    }
    // The rest of the recording's 19 s goes by at 8x, whatever the link.
    EXPECT_EQ(pty.wait_for_exit(60s), std::optional<int>(0));
    pty.read_fast();
    EXPECT_TRUE(pty.wait_until_quiet(300ms, 30s));
    const std::string read = pty.received();
    EXPECT_EQ(stream_fault(read, 25), "");
    const TitlesRead titles = titles_read(read);
    ASSERT_GE(titles.titles.size(), 2u);
    EXPECT_LE(titles.longest_run, 2u) << testing::PrintToString(titles.titles);
    // However much of the link's queue was thrown away at the end, the terminal's own title is
    // put back, right before the way back.
    EXPECT_TRUE(std::string_view(read).ends_with(leave_for(25) + std::string(kPositionRequest)))
        << testing::PrintToString(
               read.substr(read.size() - std::min<std::size_t>(read.size(), 80)));
    EXPECT_TRUE(std::string_view(read)
                    .substr(0, read.size() - kPositionRequest.size() - leave_for(25).size())
                    .ends_with(kRestoreTitle))
        << testing::PrintToString(
               read.substr(read.size() - std::min<std::size_t>(read.size(), 60)));
    EXPECT_EQ(read_file(dir / "stderr.txt"), "");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The picture the terminal is sent for the replay's screen at `at` milliseconds of the program's
// time, drawn whole.
VtScreen replayed_picture(const std::string& recording, double at, int columns, int rows) {
    Display display;
    replay(recording + "stop " + std::to_string(at) + "\n", display);
    TerminalPicture picture(ColourDepth::Colours256);
    picture.resize({columns, rows});
    VtScreen screen(columns, rows);
    screen.apply(picture.update(display));
    return screen;
}

// The pictures the game showed from `from` milliseconds of the program's time to `to`: one for
// each change, looked at every 5 ms (a frame of the match is 55 ms).
std::vector<VtScreen> replayed_pictures(const std::string& recording, double from, double to) {
    std::vector<VtScreen> pictures;
    for (double at = from; at <= to; at += 5) {
        VtScreen picture = replayed_picture(recording, at, 80, 25);
        if (pictures.empty() || cells_that_differ(pictures.back(), picture) != 0) {
            pictures.push_back(std::move(picture));
        }
    }
    return pictures;
}

struct LinkCase {
    int bytes_per_second;
    // Seconds from the lane change to ESC.
    double esc_after;
    // Seconds from a lane change's key to its picture, and from ESC to the verdict drawn whole:
    // at most the update on its way when the key comes and the update that shows it (an update of
    // the match is about 1.2 KB at 80 x 25 over a slow link, a second and a quarter at 9600
    // baud; one of a crash some 2 KB).
    double lane_within;
    double verdict_within;
};

// A match at 80 x 25 over a slow link, the far end answering the game's status requests as a
// terminal does: the space bar starts it, a key changes lanes (once the match is shown, as a
// player would wait for it; whatever the game is doing then, a crash or a run, it is a moment
// to be shown), ESC ends it, and a key once the verdict is shown ends the program. The far
// end's screen, read by read, shows a moment after the lane change and the verdict within
// seconds of their keys (updates the link cannot carry are left out, not queued), the verdict
// stays until the way out (no blank screen is sent first), and the shell's screen is back
// within a second of the last key.
void expect_the_picture_to_keep_up(const LinkCase& c) {
    SCOPED_TRACE(std::to_string(c.bytes_per_second) + " bytes a second");
    SlowGarvok garvok(80, 25, c.bytes_per_second);
    ASSERT_EQ(garvok.pty().failure(), "");
    std::vector<TypedKey> keys = {{1.0, " ", "space"}};
    garvok.type(keys.back());
    // The lane is changed once the match's first picture, drawn whole (some 7 KB at this size),
    // has crossed the link: once the far end shows the match as the replay of its start has it,
    // all but a few cells (the Garvok, the centre line).
    const auto give_up = SlowPty::Clock::now() + 90s;
    std::optional<Recording> started;
    while (!started && SlowPty::Clock::now() < give_up) {
        const Recording so_far = parse_recording(garvok.recording());
        if (so_far.keys.size() == 1) {
            started = so_far;
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(started) << "the space bar is never taken";
    const VtScreen match = replayed_picture(garvok.recording(), started->keys[0].at + 1000, 80, 25);
    const auto match_shown = [&] {
        const int differ = cells_that_differ(FarEnd(garvok.pty(), 80, 25).last_picture(), match);
        return differ < 80 * 25 / 20;
    };
    while (!match_shown() && SlowPty::Clock::now() < give_up) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(match_shown()) << "the match is never shown";
    const double lane_at = seconds(garvok.started(), SlowPty::Clock::now()) + 0.3;
    keys.push_back({lane_at, "a", "a"});
    keys.push_back({lane_at + c.esc_after, "\x1b", "esc"});
    garvok.type(keys[1]);
    garvok.type(keys[2]);
    // The verdict waits for a key: once the link is quiet, it is shown.
    EXPECT_TRUE(garvok.pty().wait_until_quiet(1500ms, 60s));
    keys.push_back({seconds(garvok.started(), SlowPty::Clock::now()) + 0.2, "x", "x"});
    garvok.type(keys.back());
    const std::optional<int> status = garvok.pty().wait_for_exit(5s);
    EXPECT_EQ(status, std::optional<int>(0));
    garvok.expect_terminal_given_back();
    garvok.expect_keys_taken_as_typed(keys);
    ASSERT_FALSE(testing::Test::HasFailure());

    const std::string recording = garvok.recording();
    const Recording parsed = parse_recording(recording);
    // What the game showed from the lane change on, until ESC, but for what it also showed
    // before it (the frame in which the key is taken; the start of a run after a crash, whose
    // scores do not show at this size).
    std::vector<VtScreen> after_the_lane_change =
        replayed_pictures(recording, parsed.keys[1].at, parsed.keys[2].at - 1);
    const std::vector<VtScreen> before_the_lane_change =
        replayed_pictures(recording, 0, parsed.keys[1].at - 1);
    std::erase_if(after_the_lane_change, [&](const VtScreen& picture) {
        return std::any_of(
            before_the_lane_change.begin(), before_the_lane_change.end(),
            [&](const VtScreen& earlier) { return cells_that_differ(picture, earlier) == 0; });
    });
    ASSERT_FALSE(after_the_lane_change.empty());
    const VtScreen verdict = replayed_picture(recording, parsed.keys[3].at - 1, 80, 25);

    FarEnd far(garvok.pty(), 80, 25);
    // At the end of an update the far end shows the game as it was when the update was made: the
    // lane change is shown once that is a moment after it (and never before its key: these
    // pictures are all of moments after it).
    int requests_seen = 0;
    const auto lane_shown = far.first(garvok.started(), [&](const VtScreen& screen) {
        if (screen.status_requests == requests_seen) {
            return false;
        }
        requests_seen = screen.status_requests;
        return std::any_of(
            after_the_lane_change.begin(), after_the_lane_change.end(),
            [&](const VtScreen& picture) { return cells_that_differ(screen, picture) == 0; });
    });
    ASSERT_TRUE(lane_shown) << "the lane change is never shown";
    ASSERT_GE(*lane_shown, garvok.typed_at(1)) << "a picture of after the lane change before it";
    const double lane = seconds(garvok.typed_at(1), *lane_shown);
    EXPECT_LE(lane, c.lane_within);
    const auto verdict_shown = far.first(garvok.typed_at(2), [&](const VtScreen& screen) {
        return cells_that_differ(screen, verdict) == 0;
    });
    EXPECT_TRUE(far.faults().empty()) << far.faults().front();
    ASSERT_TRUE(verdict_shown) << "the verdict is never shown whole";
    const double verdict_after = seconds(garvok.typed_at(2), *verdict_shown);
    EXPECT_LE(verdict_after, c.verdict_within);
    EXPECT_EQ(cells_that_differ(far.last_picture(), verdict), 0)
        << "the verdict is not what the way out found";
    const std::optional<SlowPty::Clock::time_point> way_out = far.way_out_read();
    ASSERT_TRUE(way_out);
    const double back = seconds(garvok.typed_at(3), *way_out);
    EXPECT_LE(back, 1.0);
    std::printf(
        "%d B/s: lane change shown after %.2f s, the verdict whole after %.2f s, the "
        "shell's screen back after %.2f s\n",
        c.bytes_per_second, lane, verdict_after, back);
    EXPECT_EQ(garvok.errors(), "");
}

TEST(TerminalLink, At9600BaudThePictureKeepsUpWithTheGame) {
    expect_the_picture_to_keep_up({960, 4.0, 3.0, 4.0});
}

TEST(TerminalLink, At2400BaudThePictureKeepsUpWithTheGame) {
    expect_the_picture_to_keep_up({240, 6.0, 16.0, 16.0});
}

// A terminal that never answers the status requests still gets the picture: each update goes
// once the last could have crossed a 9600 baud link. The verdict is shown whole once the link
// is quiet, and the way out does not wait for answers.
TEST(TerminalLink, ATerminalThatNeverAnswersStillGetsThePicture) {
    SlowGarvok garvok(80, 25, 5600, true);
    ASSERT_EQ(garvok.pty().failure(), "");
    std::vector<TypedKey> keys = {{1.0, " ", "space"}, {3.0, "a", "a"}, {5.0, "\x1b", "esc"}};
    for (const TypedKey& key : keys) {
        garvok.type(key);
    }
    ASSERT_TRUE(garvok.pty().wait_until_quiet(1500ms, 30s));
    keys.push_back({seconds(garvok.started(), SlowPty::Clock::now()) + 0.2, "x", "x"});
    garvok.type(keys.back());
    EXPECT_EQ(garvok.pty().wait_for_exit(kEndAfterEsc), std::optional<int>(0));
    garvok.expect_terminal_given_back();
    garvok.expect_keys_taken_as_typed(keys);
    EXPECT_EQ(garvok.pty().answers(), 0);
    const std::string recording = garvok.recording();
    const VtScreen verdict =
        replayed_picture(recording, parse_recording(recording).keys.back().at - 1, 80, 25);
    const VtScreen shown = FarEnd(garvok.pty(), 80, 25).last_picture();
    EXPECT_TRUE(shown.faults.empty()) << shown.faults.front();
    EXPECT_EQ(cells_that_differ(shown, verdict), 0);
    // The first request alone, then the updates of the title, the match and the verdict.
    EXPECT_GE(shown.status_requests, 4) << "updates held back for answers that never come";
    EXPECT_EQ(garvok.errors(), "");
}

// What a terminal shows, as one number: each cell's character and background, and its
// foreground where a character shows it (a blank's does not).
std::uint64_t picture_hash(const VtScreen& screen) {
    std::uint64_t hash = 14695981039346656037u;
    const auto mix = [&](std::uint64_t value) { hash = (hash ^ value) * 1099511628211u; };
    const auto colour = [](const VtColour& c) {
        return std::uint64_t{static_cast<std::uint8_t>(c.kind)} << 32 | c.value;
    };
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            const VtCell& cell = screen.cell(row, column);
            mix(cell.character);
            mix(colour(cell.background));
            mix(cell.character == U' ' ? 0 : colour(cell.foreground));
        }
    }
    return hash;
}

// The pictures of the game's whole frames: what a 256-colour terminal of `size` shows of the
// screen at each of the program's waits, replaying `recording`; and of those, the ones of a
// crash (the bang shown on the left panel, from the first step to the screen cleared after the
// last).
struct WholeFrames {
    std::set<std::uint64_t> all;
    std::set<std::uint64_t> crash;
};

bool bang_shown(const Display& display) {
    // " BOOM! " from row 13, column 4; a flying piece may cover a letter or two.
    constexpr std::string_view kBang = "BOOM!";
    int shown = 0;
    for (std::size_t i = 0; i < kBang.size(); ++i) {
        const auto character = display.character_shown(13, 5 + static_cast<int>(i));
        shown += character == static_cast<std::uint8_t>(kBang[i]) ? 1 : 0;
    }
    return shown >= 2;
}

WholeFrames whole_frames(const std::string& recording, TerminalSize size) {
    WholeFrames frames;
    const ReplayScript script = parse_replay_script(recording, "the recording");
    HeadlessHost host(script);
    Display display;
    host.attach(display);
    TerminalPicture picture(ColourDepth::Colours256);
    picture.resize(size);
    VtScreen screen(size.columns, size.rows);
    host.on_wait = [&] {
        screen.apply(picture.update(display));
        const std::uint64_t hash = picture_hash(screen);
        frames.all.insert(hash);
        if (bang_shown(display)) {
            frames.crash.insert(hash);
        }
    };
    Console console(host);
    EXPECT_EQ(run_game(display, console), 0);
    return frames;
}

// The bytes of a batch that draw the picture: a watched recording's status goes in the title.
std::string without_titles(std::string_view batch) {
    std::string picture;
    while (!batch.empty()) {
        if (batch.starts_with("\x1b]")) {
            const std::size_t bell = batch.find('\a');
            batch.remove_prefix(bell == std::string_view::npos ? batch.size() : bell + 1);
        } else if (batch.starts_with(kSaveTitle) || batch.starts_with(kRestoreTitle)) {
            batch.remove_prefix(kSaveTitle.size());
        } else {
            picture += batch.front();
            batch.remove_prefix(1);
        }
    }
    return picture;
}

// Each step of a crash erases the pieces and wipes the lanes, then draws the pieces a step
// further: one frame, shown at the wait that follows it. Watched at the exact size on a link
// that keeps up, the terminal is sent every frame in a batch of its own (each ends with a status
// request), and no batch leaves it showing anything else on the way to a crash's picture: never
// the car erased and its pieces not yet drawn.
TEST(TerminalLink, NoBatchShowsACrashStepsEraseWithoutItsRedraw) {
    const std::filesystem::path dir = scratch_directory("slow-link-crash");
    const TerminalSize size = TerminalPicture::kExact;
    SlowPty pty(size.columns, size.rows, 1 << 24);
    ASSERT_EQ(pty.failure(), "");
    pty.read_fast();
    const std::string path = std::string(GARVOK_SOURCE_DIR) +
                             "/tests/programs/garvok/recordings/window-crashes-verdict.script";
    pty.start({GARVOK_EXECUTABLE, "--terminal", "--mute", "--watch", path}, terminal_environment(),
              (dir / "stderr.txt").string());
    EXPECT_EQ(pty.wait_for_exit(60s), std::optional<int>(0));
    EXPECT_TRUE(pty.wait_until_quiet(300ms, 30s));
    const WholeFrames frames = whole_frames(read_file(path), size);
    ASSERT_FALSE(frames.crash.empty());

    const std::string read = pty.received();
    std::string_view stream = read;
    ASSERT_TRUE(stream.starts_with(kEnter));
    stream = stream.substr(kEnter.size(), stream.find(leave_for(size.rows)) - kEnter.size());
    VtScreen screen(size.columns, size.rows);
    std::vector<std::uint64_t> shown;  // after each batch
    for (std::size_t end = stream.find(TerminalPace::kStatusRequest); end != std::string_view::npos;
         end = stream.find(TerminalPace::kStatusRequest)) {
        end += TerminalPace::kStatusRequest.size();
        screen.apply(without_titles(stream.substr(0, end)));
        shown.push_back(picture_hash(screen));
        stream.remove_prefix(end);
    }
    EXPECT_TRUE(screen.faults.empty()) << screen.faults.front();
    std::set<std::uint64_t> crash_shown;
    std::vector<std::size_t> torn;  // batches that showed no whole frame
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (frames.crash.contains(shown[i])) {
            crash_shown.insert(shown[i]);
        } else if (!frames.all.contains(shown[i])) {
            torn.push_back(i);
        }
    }
    // Two crashes, seven steps each, every frame shown.
    EXPECT_GE(crash_shown.size(), 14u);
    for (const std::size_t i : torn) {
        // A batch that is not a whole frame, followed (through any others like it) by a crash's
        // picture: part of a crash's frame shown on its own.
        std::size_t next = i + 1;
        while (next < shown.size() && !frames.all.contains(shown[next])) {
            ++next;
        }
        EXPECT_FALSE(next < shown.size() && frames.crash.contains(shown[next]))
            << "batch " << i << " of " << shown.size() << " shows part of a crash's frame";
    }
    EXPECT_EQ(read_file(dir / "stderr.txt"), "");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
}  // namespace garvok::test
