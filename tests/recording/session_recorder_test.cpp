// The session recorder's two files, written from what the window host tells it: the replay
// script and the event log, exactly.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/session/recording/session_recorder.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

namespace {

constexpr Nanoseconds kMs = 1'000'000;

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text += static_cast<char>(c);
    }
    return text;
}

Sound tone_from(Nanoseconds at, int frequency, Cycles periods) {
    const Cycles start = at * kTimerInputHz / kNanosecondsPerSecond;
    return {start, start + periods * kPeriodCycles, frequency, false};
}

class Recorder : public ::testing::Test {
protected:
    std::FILE* script_ = std::tmpfile();
    std::FILE* log_ = std::tmpfile();
    SessionFile script_file_{script_, "script.txt"};
    SessionFile log_file_{log_, "log.txt"};
};

TEST_F(Recorder, WritesTheClockKeysAndStopAndLogsAsTheReplayRunnerDoes) {
    SessionRecorder recorder(&script_file_, &log_file_);
    // 10:00:00.123456, on a monochrome display
    recorder.session_started(((10LL * 3600) * 1'000'000 + 123'456) * 1000, true);
    recorder.key_taken(812 * kMs, Keystroke::character(' '));
    const Sound rest{ns_to_cycles_floor(812 * kMs), ns_to_cycles_floor(812 * kMs) + 75 * 2048, 0,
                     true};
    recorder.sound_queued(812 * kMs, rest);
    recorder.key_taken(900 * kMs + 5'000, Keystroke::character('A'));  // written raw: code 65
    recorder.key_taken(900 * kMs + 5'000, Keystroke::extended(84));
    recorder.sound_queued(950 * kMs, tone_from(2000 * kMs, 440, 10));  // starts after the stop
    recorder.session_stopped(1500 * kMs);
    recorder.program_ended(1500 * kMs, 0);  // nothing after a stop
    const std::string script = contents(script_);
    EXPECT_EQ(script.substr(script.find('\n') + 1),
              "clock 10:00:00.123456\n"
              "monochrome\n"
              "at 812.000 key space\n"
              "at 900.005 key code 65\n"
              "at 900.005 key scan 84\n"
              "stop 1500.000\n");
    EXPECT_EQ(script[0], '#');
    EXPECT_EQ(contents(log_),
              "0.000 start\n"
              "812.000 key space\n"
              "812.000 rest 75\n"
              "900.005 key code 65\n"
              "900.005 key scan 84\n"
              "1500.000 stop\n");
    // The script reads back as written.
    const ReplayScript parsed = parse_replay_script(script);
    EXPECT_TRUE(parsed.monochrome);
    EXPECT_EQ(parsed.clock, ((10LL * 3600) * 1'000'000 + 123'456) * 1000);
    EXPECT_EQ(parsed.stop, 1500 * kMs);
    ASSERT_EQ(parsed.events.size(), 3u);
    EXPECT_EQ(parsed.events[1].at, 900 * kMs + 5'000);
}

// A watched script may time its keys between two microseconds; the session recorded again keeps
// them to the nanosecond, so that it replays exactly too, and logs them as the runner does.
TEST_F(Recorder, ATimeBetweenTwoMicrosecondsIsWrittenToTheNanosecond) {
    SessionRecorder recorder(&script_file_, &log_file_);
    recorder.session_started(0, false);
    recorder.key_taken(100 * kMs + 500, Keystroke::character(' '));
    recorder.session_stopped(300 * kMs + 1);
    const std::string script = contents(script_);
    EXPECT_EQ(script.substr(script.find('\n') + 1),
              "clock 00:00:00.000000\nat 100.000500 key space\nstop 300.000001\n");
    EXPECT_EQ(contents(log_), "0.000 start\n100.001 key space\n300.000 stop\n");
    const ReplayScript parsed = parse_replay_script(script);
    ASSERT_EQ(parsed.events.size(), 1u);
    EXPECT_EQ(parsed.events[0].at, 100 * kMs + 500);
    EXPECT_EQ(parsed.stop, 300 * kMs + 1);
}

// The end is written as a stop at its very time, so that every reader plays the recording to
// that end (a replay reaches the end before the stop, and logs the exit or the error as here).
struct EndCase {
    const char* what;
    bool failed;
    const char* logged;
};

TEST_F(Recorder, AProgramThatEndsByItselfEndsItsScriptWithAStopAtTheEnd) {
    for (const EndCase& end :
         {EndCase{"the program's exit", false, "4000000.123 exit 0"},
          EndCase{"a service error", true, "4000000.123 error 5 Illegal function call"}}) {
        SCOPED_TRACE(end.what);
        std::FILE* script = std::tmpfile();
        std::FILE* log = std::tmpfile();
        SessionFile script_file(script, "script.txt");
        SessionFile log_file(log, "log.txt");
        SessionRecorder recorder(&script_file, &log_file);
        recorder.session_started(0, false);
        // Over an hour in, past the default stop of a script without one.
        const Nanoseconds at = 4'000'000 * kMs + 123'456;
        recorder.key_taken(at, Keystroke::character(pc_key::kEsc));
        if (end.failed) {
            recorder.program_failed(at, 5, "Illegal function call");
        } else {
            recorder.program_ended(at, 0);
        }
        const std::string text = contents(script);
        EXPECT_EQ(text.substr(text.find('\n') + 1),
                  "clock 00:00:00.000000\nat 4000000.123456 key esc\nstop 4000000.123456\n");
        EXPECT_EQ(contents(log),
                  "0.000 start\n4000000.123 key esc\n" + std::string(end.logged) + "\n");
        const ReplayScript parsed = parse_replay_script(text);
        EXPECT_TRUE(parsed.has_stop_line);
        EXPECT_EQ(parsed.stop, at);
    }
}

TEST_F(Recorder, EachFileIsWrittenOutAtEveryKey) {
    SessionRecorder recorder(&script_file_, &log_file_);
    recorder.session_started(0, false);
    recorder.key_taken(5 * kMs, Keystroke::character('q'));
    // Read through a second stream of the same file, as another program would.
    for (std::FILE* file : {script_, log_}) {
        std::FILE* other = fdopen(dup(fileno(file)), "r");
        ASSERT_NE(other, nullptr);
        std::rewind(other);
        std::string text;
        for (int c = std::fgetc(other); c != EOF; c = std::fgetc(other)) {
            text += static_cast<char>(c);
        }
        std::fclose(other);
        EXPECT_NE(text.find("key q"), std::string::npos) << text;
    }
}

}  // namespace

}  // namespace garvok
