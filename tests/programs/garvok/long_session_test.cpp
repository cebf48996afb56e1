// A session of over an hour, recorded as garvok records one: the real game on the program's
// time, the player's keys taken by it and written by the session recorder, with the live log
// beside. Played for an hour in real time it would take an hour, so the host here sleeps on a
// clock of its own that jumps to each wait's end; everything else is what the window and the
// terminal use. The recording must replay in the real garvok-replay to its very end, the exit
// long after the one-hour default stop, with the live log line for line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/machine/console.h"
#include "platform/machine/screen/display.h"
#include "platform/session/recording/program_time.h"
#include "platform/session/recording/session_recorder.h"
#include "platform/session/script/replay_script.h"
#include "tests/support/match_scripts.h"
#include "tests/support/replay_runs.h"

namespace garvok {
namespace {

// A host on the program's time whose clock reaches each wait's end at once, or the player's next
// key where that comes first, as a real host's clock would have in its own good time.
class PlayerHost final : public Host {
public:
    PlayerHost(SessionObserver* recorder, const ReplayScript& player)
        : time_(recorder), player_(player.events) {
        time_.start(player.clock, false);
    }

    Nanoseconds now() override { return time_.now(); }
    Nanoseconds time_of_day() override { return time_.time_of_day(); }
    bool started_monochrome() override { return false; }

    void wait(std::optional<Nanoseconds> deadline) override {
        time_.begin_wait(deadline);
        std::optional<Nanoseconds> woken = deadline;
        if (next_ < player_.size()) {
            woken = std::min(deadline.value_or(player_[next_].at), player_[next_].at);
        }
        if (!woken) {
            throw std::logic_error("the game waits for a key the player never presses");
        }
        time_.end_wait(std::max(*woken, time_.now()));
    }

    void poll_input(InputSink& program) override {
        if (!time_.keys_due()) {
            return;
        }
        ProgramTime::TakenKeystrokes keys = time_.take_keystrokes(program);
        if (time_.may_take_keystrokes()) {
            for (; next_ < player_.size() && player_[next_].at <= time_.now(); ++next_) {
                for (const Keystroke& key : player_[next_].keys) {
                    keys.key_down(key);
                }
            }
        }
        keys.poll_ended();
    }

    void sound_queued(const Sound& sound) override { time_.sound_queued(sound); }
    void sound_stopped(Cycles at) override { time_.sound_stopped(at); }

private:
    ProgramTime time_;
    ReplayEvents player_;
    std::size_t next_ = 0;
};

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

// The last line of a text of whole lines, its line end kept.
std::string last_line(const std::string& text) {
    return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

TEST(LongSession, ARecordingOfOverAnHourReplaysToItsEndWithTheLiveLog) {
    // A match of 62 minutes' lane changes, ESC, the verdict and the key that leaves it.
    const ReplayScript player = parse_replay_script(test::lane_changing_match(62));
    std::FILE* script = std::tmpfile();
    std::FILE* log = std::tmpfile();
    {
        SessionFile script_file(script, "session.txt");
        SessionFile log_file(log, "session.log");
        SessionRecorder recorder(&script_file, &log_file);
        PlayerHost host(&recorder, player);
        Display display;
        Console console(host);
        const int status = run_game(display, console);
        recorder.program_ended(host.now(), status);
        ASSERT_EQ(status, 0);
        ASSERT_GT(host.now(), ReplayScript::kDefaultStop);
        const std::string recorded = contents(script);
        const std::string live = contents(log);
        const std::string exit = last_line(live);
        EXPECT_EQ(exit.substr(exit.find(' ')), " exit 0\n") << exit;
        // The recording ends with its end, at the exit's time.
        const ReplayScript parsed = parse_replay_script(recorded);
        EXPECT_TRUE(parsed.has_stop_line);
        EXPECT_EQ(parsed.stop, host.now());
        EXPECT_EQ(last_line(recorded).substr(0, 5), "stop ");

        const auto dir = test::scratch_directory("long-session");
        const test::CommandRun replay = test::run_replay_command(recorded, dir);
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_EQ(replay.err, "");
        // Compared whole, and only the ends shown: the logs are thousands of lines.
        EXPECT_TRUE(replay.out == live)
            << "replayed to " << last_line(replay.out) << "live to " << last_line(live);
        std::filesystem::remove_all(dir);
    }
}

}  // namespace
}  // namespace garvok
