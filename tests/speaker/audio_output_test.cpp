#include "platform/hosts/speaker/audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/sound/tone_timeline.h"
#include "tests/speaker/signal_measures.h"

namespace garvok {

namespace {

constexpr double kSamplesPerCycle = 48000.0 / 1193182.0;

double samples_of(std::int64_t periods) {
    return static_cast<double>(periods * kPeriodCycles) * kSamplesPerCycle;
}

std::vector<float> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * 4),
              reinterpret_cast<char*>(samples.data()));
    return samples;
}

struct Played {
    int frequency;
    std::int64_t periods;
};

// The game's sounds through the real output path: the queue, the callback, the synthesis and
// SDL's audio device, here SDL's disk driver, which writes the device's samples to a file.
class AudioOutputOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("garvok-audio-" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Opens the device, plays a short tone and waits well past the rest after which the
    // device's thread falls asleep. False if the device did not open.
    static bool fall_asleep(const HostClock& clock, AudioOutput& output, ToneTimeline& timeline) {
        if (!output.open()) {
            return false;
        }
        output.queue(timeline.append(ns_to_cycles_floor(clock.now()), 33, 200, false));
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return true;
    }

    // Queues the sounds back to back on the tone timeline, starting a little ahead of now, and
    // lets the device play them out.
    std::vector<float> play(const std::vector<Played>& sounds) {
        {
            const HostClock clock;
            AudioOutput output(clock);
            EXPECT_TRUE(output.open());
            ToneTimeline timeline;
            const Cycles start = ns_to_cycles_floor(clock.now() + 200'000'000);
            for (const Played& sound : sounds) {
                output.queue(timeline.append(start, sound.periods, sound.frequency, false));
            }
            const Nanoseconds end = cycles_to_ns_ceil(timeline.end()) + 300'000'000;
            std::this_thread::sleep_for(std::chrono::nanoseconds(end - clock.now()));
        }
        return read_samples(path_);
    }

    std::filesystem::path path_;
};

TEST_F(AudioOutputOnDisk, PlaysTheGamesTonesAtTheirPitchesAndLengths) {
    const std::vector<int> crash = {37, 87, 137, 187, 237};
    std::vector<Played> sounds = {{200, 33}, {0, 66}};
    for (const int f : crash) {
        sounds.push_back({f, 132});
    }
    for (const Played& tail : {Played{0, 66}, {200, 33}, {20000, 33}, {200, 33}}) {
        sounds.push_back(tail);
    }
    const std::vector<float> out = play(sounds);
    ASSERT_GT(out.size(), 48000u);

    const float threshold = SquareWave::kAmplitude / 2;
    const std::vector<SoundRun> runs = sounding_runs(out, threshold, 400);
    // The click, the crash noise (five tones with no gap), and two clicks around the
    // 20000 Hz tone, which is silence.
    ASSERT_EQ(runs.size(), 4u);
    const SoundRun& click = runs[0];
    const SoundRun& noise = runs[1];

    EXPECT_NEAR(click.length(), samples_of(33), samples_of(33) * 0.01);
    EXPECT_NEAR(crossing_frequency(out, click.first + 20, click.last - 20), 200.0, 2.0);
    EXPECT_NEAR(static_cast<double>(noise.first - click.last - 1), samples_of(66),
                samples_of(66) * 0.01);

    EXPECT_NEAR(noise.length(), samples_of(132) * 5, samples_of(132) * 5 * 0.01);
    const double each = noise.length() / 5;
    for (std::size_t i = 0; i < crash.size(); ++i) {
        const double from = static_cast<double>(noise.first) + each * static_cast<double>(i);
        const auto first = static_cast<std::ptrdiff_t>(from + each * 0.05);
        const auto last = static_cast<std::ptrdiff_t>(from + each * 0.95);
        EXPECT_NEAR(crossing_frequency(out, first, last), crash[i], crash[i] * 0.01) << crash[i];
    }
    EXPECT_LE(longest_quiet_stretch(out, noise.first, noise.last, threshold), 2);

    const SoundRun& before = runs[2];
    const SoundRun& after = runs[3];
    EXPECT_NEAR(before.length(), samples_of(33), samples_of(33) * 0.01);
    EXPECT_NEAR(after.length(), samples_of(33), samples_of(33) * 0.01);
    const double gap = static_cast<double>(after.first - before.last - 1);
    EXPECT_NEAR(gap, samples_of(33), samples_of(33) * 0.01);
    const auto quiet_from = static_cast<std::size_t>(before.last + BandLimitedSteps::kTaps);
    const auto quiet_to = static_cast<std::size_t>(after.first - BandLimitedSteps::kTaps);
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(quiet_from),
                            out.begin() + static_cast<std::ptrdiff_t>(quiet_to),
                            [](float x) { return std::abs(x) < 1e-4f; }))
        << "the 20000 Hz tone is not silent";

    const auto [low, high] = std::minmax_element(out.begin(), out.end());
    EXPECT_LE(std::max(-*low, *high), SquareWave::kPeakLevel);
}

// While nothing is left to play the device is closed; the next sound opens it again and plays
// as the first did. (The disk driver starts its file afresh at each opening.)
TEST_F(AudioOutputOnDisk, ClosesWhenIdleAndOpensAgainForTheNextSound) {
    const HostClock clock;
    AudioOutput output(clock);
    ASSERT_TRUE(output.open());
    ToneTimeline timeline;
    output.queue(timeline.append(ns_to_cycles_floor(clock.now()), 33, 200, false));
    const Cycles idle = *output.idle_from();
    EXPECT_EQ(idle, timeline.end() + AudioOutput::kIdleCycles);
    output.close_if_idle(idle - 1);
    EXPECT_TRUE(output.open());
    output.close_if_idle(idle);
    EXPECT_FALSE(output.open());
    EXPECT_FALSE(output.idle_from().has_value());

    const Cycles start = ns_to_cycles_floor(clock.now() + 100'000'000);
    output.queue(timeline.append(start, 132, 137, false));
    EXPECT_TRUE(output.open());
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(cycles_to_ns_ceil(timeline.end()) + 300'000'000 - clock.now()));
    output.close_if_idle(timeline.end() + AudioOutput::kIdleCycles);
    const std::vector<float> out = read_samples(path_);
    const std::vector<SoundRun> runs = sounding_runs(out, SquareWave::kAmplitude / 2, 400);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].length(), samples_of(132), samples_of(132) * 0.01);
    EXPECT_NEAR(crossing_frequency(out, runs[0].first + 20, runs[0].last - 20), 137.0, 1.37);
}

// The samples the synthesis renders for these sounds from sample 0 on, without a device.
std::vector<float> rendered(const std::vector<Sound>& sounds, std::size_t count) {
    const auto wave = std::make_unique<SquareWave>();
    const SampleClock clock;
    for (const Sound& sound : sounds) {
        wave->add(sound);
    }
    std::vector<float> out(count);
    wave->render(out, clock);
    return out;
}

// Through a long silence in play (nothing but frame tones) the device's thread really sleeps, and
// the click after it is rendered whole and on its sample: the disk driver's file holds each
// click's samples as the synthesis renders them, the second nearer the first by the samples
// slept through alone. (The stream also follows the disk driver's clock, which runs slow, by a
// sample a callback: a few samples between the clicks. The tone stream's tests show the samples
// exact against a device that keeps time.)
TEST_F(AudioOutputOnDisk, ATonesOnsetAfterALongSilenceKeepsItsSample) {
    std::vector<Sound> clicks;
    std::int64_t slept = 0;
    {
        const HostClock clock;
        AudioOutput output(clock);
        ASSERT_TRUE(output.open());
        ToneTimeline timeline;
        clicks.push_back(
            timeline.append(ns_to_cycles_floor(clock.now() + 200'000'000), 33, 200, false));
        output.queue(clicks.back());
        // Two seconds of frame tones, each queued as play_tone queues it, then the next click.
        const Cycles until = clicks.back().start + 2 * kTimerInputHz;
        while (timeline.end() < until) {
            const Cycles end = timeline.end();
            std::this_thread::sleep_for(
                std::chrono::nanoseconds(cycles_to_ns_ceil(end - kPeriodCycles) - clock.now()));
            output.queue(timeline.append(end, 33, 20000, false));
        }
        clicks.push_back(timeline.append(timeline.end(), 33, 200, false));
        output.queue(clicks.back());
        std::this_thread::sleep_for(std::chrono::nanoseconds(cycles_to_ns_ceil(timeline.end()) +
                                                             300'000'000 - clock.now()));
        slept = output.slept_samples();
    }
    EXPECT_GT(slept, 48000) << "the device did not sleep through the silence";
    const float threshold = SquareWave::kAmplitude / 2;
    const std::vector<float> out = read_samples(path_);
    const std::vector<SoundRun> runs = sounding_runs(out, threshold, 400);
    const auto length = static_cast<std::size_t>(
        static_cast<double>(clicks.back().end) * kSamplesPerCycle + 2000.0);
    const std::vector<float> synthesis = rendered(clicks, length);
    const std::vector<SoundRun> expected = sounding_runs(synthesis, threshold, 400);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    // Where the stream began against the timeline (its offset), from the first click.
    const std::ptrdiff_t shift = runs[0].first - expected[0].first;
    EXPECT_NEAR(static_cast<double>(runs[1].first),
                static_cast<double>(expected[1].first + shift - slept), 16.0);
    for (std::size_t click = 0; click < 2; ++click) {
        const std::ptrdiff_t moved = runs[click].first - expected[click].first;
        for (std::ptrdiff_t i = -BandLimitedSteps::kTaps; i < 2 * BandLimitedSteps::kTaps; ++i) {
            const std::ptrdiff_t at = expected[click].first + i;
            ASSERT_EQ(out[static_cast<std::size_t>(at + moved)],
                      synthesis[static_cast<std::size_t>(at)])
                << "click " << click << ", sample " << i;
        }
        EXPECT_NEAR(runs[click].length(), expected[click].length(), expected[click].length() * 0.01)
            << click;
    }
}

// A sleeping device's thread holds SDL's lock on the device, which pausing it (the window
// minimised), letting it go on (as the terminal does whenever it fits the picture again) and
// closing it wait for: the output lets the thread go first, and the device plays on after the
// pause.
// Makes the call, and ends the test program saying so if it has not returned within ten seconds:
// a call waiting for the device's thread for ever would hold up the whole suite.
template <typename Call>
void returns_in_time(const char* what, Call&& call) {
    std::mutex mutex;
    std::condition_variable done;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
            std::fprintf(stderr, "%s did not return: it waits for the device's thread\n", what);
            std::_Exit(1);
        }
    });
    call();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    done.notify_one();
    watchdog.join();
}

TEST_F(AudioOutputOnDisk, PausesAndClosesASleepingDevice) {
    const HostClock clock;
    AudioOutput output(clock);
    ToneTimeline timeline;
    ASSERT_TRUE(fall_asleep(clock, output, timeline));
    returns_in_time("set_held(false)", [&] { output.set_held(false); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    returns_in_time("set_held(true)", [&] { output.set_held(true); });
    // Let go, the thread moved the stream on past the silence it slept through.
    EXPECT_GT(output.slept_samples(), 0) << "the device did not sleep";
    returns_in_time("set_held(false)", [&] { output.set_held(false); });
    const Cycles start = ns_to_cycles_floor(clock.now() + 100'000'000);
    output.queue(timeline.append(start, 132, 137, false));
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(cycles_to_ns_ceil(timeline.end()) + 300'000'000 - clock.now()));
    returns_in_time("close_if_idle",
                    [&] { output.close_if_idle(timeline.end() + AudioOutput::kIdleCycles); });
    EXPECT_FALSE(output.open());
    const std::vector<float> out = read_samples(path_);
    const std::vector<SoundRun> runs = sounding_runs(out, SquareWave::kAmplitude / 2, 400);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1].length(), samples_of(132), samples_of(132) * 0.01);
    EXPECT_NEAR(crossing_frequency(out, runs[1].first + 20, runs[1].last - 20), 137.0, 1.37);
}

// A recording watched faster than it was played is silent: the device closes and the sounds of
// the fast stretch are dropped. Back at its own pace, the clock at 1x again, the next sounds open
// the device afresh (the disk driver starts its file anew) and play in step with the timeline:
// a click, the rest after it and the next click each as long as the timeline says.
TEST_F(AudioOutputOnDisk, IsSilentWhileFasterAndPlaysInStepBackAtItsPace) {
    HostClock clock;
    AudioOutput output(clock);
    ASSERT_TRUE(output.open());
    ToneTimeline timeline;
    clock.set_pace(4, false);
    output.set_silenced(true);
    EXPECT_FALSE(output.open());
    output.queue(timeline.append(ns_to_cycles_floor(clock.now()), 132, 300, false));
    EXPECT_FALSE(output.open()) << "a sound of the fast stretch opened the device";
    std::this_thread::sleep_for(std::chrono::nanoseconds(
        (cycles_to_ns_ceil(timeline.end()) - clock.now()) / 4 + 50'000'000));

    clock.set_pace(1, false);
    output.set_silenced(false);
    const Cycles start = ns_to_cycles_floor(clock.now() + 100'000'000);
    output.queue(timeline.append(start, 33, 200, false));
    EXPECT_TRUE(output.open());
    output.queue(timeline.append(start, 66, 0, false));
    output.queue(timeline.append(start, 66, 150, false));
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(cycles_to_ns_ceil(timeline.end()) + 300'000'000 - clock.now()));
    output.close_if_idle(timeline.end() + AudioOutput::kIdleCycles);
    const std::vector<float> out = read_samples(path_);
    const std::vector<SoundRun> runs = sounding_runs(out, SquareWave::kAmplitude / 2, 400);
    ASSERT_EQ(runs.size(), 2u) << "only the sounds after the fast stretch play";
    EXPECT_NEAR(runs[0].length(), samples_of(33), samples_of(33) * 0.01);
    EXPECT_NEAR(crossing_frequency(out, runs[0].first + 20, runs[0].last - 20), 200.0, 2.0);
    EXPECT_NEAR(static_cast<double>(runs[1].first - runs[0].last - 1), samples_of(66),
                samples_of(66) * 0.01);
    EXPECT_NEAR(runs[1].length(), samples_of(66), samples_of(66) * 0.01);
    EXPECT_NEAR(crossing_frequency(out, runs[1].first + 20, runs[1].last - 20), 150.0, 1.5);
}

// The program ending as the display is lost quits SDL's audio behind the output's back, which
// waits for a sleeping callback to return: it does within its longest sleep.
TEST_F(AudioOutputOnDisk, LetsSDLsAudioQuitUnderASleepingDevice) {
    const HostClock clock;
    AudioOutput output(clock);
    ToneTimeline timeline;
    ASSERT_TRUE(fall_asleep(clock, output, timeline));
    returns_in_time("SDL_QuitSubSystem", [] { SDL_QuitSubSystem(SDL_INIT_AUDIO); });
}

// A host without SDL's video (a terminal) uses the output as it is: the output brings up SDL's
// audio alone, and the handlers the host set for SIGINT and SIGTERM before it stay the host's,
// while it plays and after it has gone.
void host_signal_handler(int) {}

TEST_F(AudioOutputOnDisk, NeedsNoVideoAndLeavesTheHostsSignalHandlersAlone) {
    const auto handler_of = [](int signal_number) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        return current.sa_handler;
    };
    struct sigaction own {};
    own.sa_handler = &host_signal_handler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGINT, &own, nullptr);
    sigaction(SIGTERM, &own, nullptr);
    {
        const HostClock clock;
        AudioOutput output(clock, false, NoSoundLine::HeldBack);
        EXPECT_TRUE(output.open());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        EXPECT_EQ(handler_of(SIGINT), &host_signal_handler);
        EXPECT_EQ(handler_of(SIGTERM), &host_signal_handler);
        EXPECT_FALSE(output.take_notice().has_value());
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(handler_of(SIGINT), &host_signal_handler);
    EXPECT_EQ(handler_of(SIGTERM), &host_signal_handler);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
}

// Without a usable audio device the program stays silent, saying so in one line.
TEST(AudioOutputWithoutDevice, SaysSoOnceAndStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const HostClock clock;
    ::testing::internal::CaptureStderr();
    bool open = true;
    {
        AudioOutput output(clock);
        open = output.open();
        output.queue(Sound{0, 67584, 200, false});
        output.stop(1000);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(open);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("garvok: no sound: ", 0), 0u) << said;
}

// An environment variable set for one case, and put back as it was.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* before = std::getenv(name)) {
            before_ = before;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (before_) {
            setenv(name_, before_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

// Two real ways for a machine to have no sound, met by SDL and the sound libraries themselves.
struct NoSound {
    const char* name;
    const char* driver;    // SDL_AUDIODRIVER
    const char* variable;  // what the sound library reads to find its device
    std::string value;
};

const NoSound kNoSound[] = {
    // SDL's ALSA driver starts, and libasound cannot open the device, as the sound card it is on
    // is not there: what a machine without a sound card meets when the device opens.
    {"no sound card", "alsa", "AUDIODEV", "hw:99"},
    // The PulseAudio driver cannot start, as the sound server it connects to is not running:
    // SDL's audio subsystem does not come up at all.
    {"no sound server", "pulseaudio", "PULSE_SERVER",
     "unix:" + (std::filesystem::temp_directory_path() /
                ("garvok-no-server-" + std::to_string(getpid())) / "native")
                   .string()},
};

const std::string kNoSoundPrefix = "garvok: no sound: ";

// Whatever the output and the libraries under it say on stderr while it lives, and its notice.
struct Said {
    bool open = true;
    std::string on_stderr;
    std::optional<std::string> notice;
    std::optional<std::string> notice_again;
};

Said without_sound(const NoSound& fault, NoSoundLine line) {
    const ScopedVariable driver("SDL_AUDIODRIVER", fault.driver);
    const ScopedVariable device(fault.variable, fault.value);
    const HostClock clock;
    Said said;
    ::testing::internal::CaptureStderr();
    {
        AudioOutput output(clock, false, line);
        said.open = output.open();
        output.queue(Sound{0, 67584, 200, false});
        output.stop(1000);
        said.notice = output.take_notice();
        said.notice_again = output.take_notice();
    }
    said.on_stderr = ::testing::internal::GetCapturedStderr();
    return said;
}

// A host whose picture stderr would smear (a terminal) takes the line and prints it once its
// screen is its own again; nothing is said meanwhile, not even by libasound.
TEST(AudioOutputWithoutDevice, HoldsItsLineBackForTheHostToHandOver) {
    for (const NoSound& fault : kNoSound) {
        const Said said = without_sound(fault, NoSoundLine::HeldBack);
        EXPECT_FALSE(said.open) << fault.name;
        EXPECT_EQ(said.on_stderr, "") << fault.name;
        ASSERT_TRUE(said.notice.has_value()) << fault.name;
        EXPECT_EQ(said.notice->rfind(kNoSoundPrefix, 0), 0u) << fault.name << ": " << *said.notice;
        EXPECT_GT(said.notice->size(), kNoSoundPrefix.size()) << fault.name;
        EXPECT_EQ(said.notice->find('\n'), std::string::npos) << fault.name;
        EXPECT_FALSE(said.notice_again.has_value()) << fault.name;
    }
}

// The window says it at once, in one line of the game's own, and holds nothing back.
TEST(AudioOutputWithoutDevice, PrintsItsLineAtOnceWhereTheHostLetsIt) {
    for (const NoSound& fault : kNoSound) {
        const Said said = without_sound(fault, NoSoundLine::Printed);
        EXPECT_FALSE(said.open) << fault.name;
        EXPECT_EQ(std::count(said.on_stderr.begin(), said.on_stderr.end(), '\n'), 1)
            << fault.name << ": " << said.on_stderr;
        EXPECT_EQ(said.on_stderr.rfind(kNoSoundPrefix, 0), 0u)
            << fault.name << ": " << said.on_stderr;
        EXPECT_FALSE(said.notice.has_value()) << fault.name;
    }
}

}  // namespace

}  // namespace garvok
