/*
 * Runs scripts through the replay runner inside the test process and turns what comes out into
 * values a test can compare: log lines, and screen dumps read back as rows of digits. A dump has
 * to be written before it is read into a DumpedScreen, which the pixel, text and image checks then
 * index by row and column. The clock functions go from wanted random numbers back to a time of
 * day, using the console's own clock reading for the seed. The sprite images are built once and
 * shared by later comparisons.
 */
#include "tests/support/match_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/hosts/headless/headless_host.h"
#include "platform/machine/console.h"
#include "platform/session/script/replay_script.h"
#include "programs/garvok-replay/replay_runner.h"
#include "sprites/sprite_construction.h"
#include "sprites/sprite_images.h"
#include "tests/support/game_rig.h"

namespace garvok::test {

namespace {

const SpriteImages& images() {
    // Built on the first call and kept until the process ends, so the spans handed out below do
    // not outlive their images.
    static const SpriteImages built = [] {
        SpriteImages sprites{};
        Display display;
        display.set_graphics_mode();
        build_animal(display, sprites);
        build_car(display, sprites);
        return sprites;
    }();
    return built;
}

}  // namespace

std::vector<LoggedLine> ReplayResult::lines_starting(std::string_view prefix) const {
    std::vector<LoggedLine> found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found),
                 [prefix](const LoggedLine& line) { return line.text.starts_with(prefix); });
    return found;
}

ReplayResult replay(const std::string& script) {
    ReplayResult result;
    CollectingLog log;
    result.status = run_replay(parse_replay_script(script, "test script"), log);
    result.log = std::move(log.lines);
    return result;
}

std::string dump_path(std::string_view name) {
    return ::testing::TempDir() + "garvok_game_" + std::string(name) + ".txt";
}

DumpedScreen read_graphics_dump(const std::string& path) {
    DumpedScreen rows;
    std::ifstream file(path);
    std::string row;
    while (std::getline(file, row)) {
        rows.push_back(row);
    }
    // These checks do not stop the test: a file that cannot be opened gives no rows, is reported
    // here, and is still returned.
    EXPECT_EQ(rows.size(), 200u) << path;
    for (const std::string& r : rows) {
        EXPECT_EQ(r.size(), 320u) << path;
    }
    return rows;
}

// at() throws on a coordinate outside the dump, and a negative one becomes a huge index that
// throws too. The digit '3' gives 3.
std::uint8_t dumped_pixel(const DumpedScreen& screen, int x, int y) {
    return static_cast<std::uint8_t>(
        screen.at(static_cast<std::size_t>(y)).at(static_cast<std::size_t>(x)) - '0');
}

namespace {

float seconds_at(Nanoseconds time_of_day) {
    ReplayScript script;
    script.clock = time_of_day;
    HeadlessHost host(script);
    Console console(host);
    return console.seconds_since_midnight();
}

constexpr Nanoseconds kHundredth = 10'000'000;

// For example, 4320150 hundredths give 12 hours, 0 minutes, 1 second and 50 hundredths: "clock
// 12:00:01.50".
std::string format_clock(std::int64_t hundredths) {
    std::array<char, 32> text{};
    std::snprintf(
        text.data(), text.size(), "clock %02lld:%02lld:%02lld.%02lld",
        static_cast<long long>(hundredths / 360000), static_cast<long long>(hundredths / 6000 % 60),
        static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
    return text.data();
}

}  // namespace

std::string clock_line_for(const std::function<bool(RandomGenerator&)>& accepts) {
    constexpr std::int64_t kNoon = 12 * 360000;
    constexpr std::int64_t kDay = 24 * 360000;
    for (std::int64_t hundredths = kNoon; hundredths < kDay; ++hundredths) {
        // A new generator for each candidate, because the predicate may draw from it and the next
        // time must start from its own seed alone.
        RandomGenerator generator;
        generator.seed(static_cast<double>(seconds_at(hundredths * kHundredth)));
        if (accepts(generator)) {
            return format_clock(hundredths);
        }
    }
    ADD_FAILURE() << "no time of day gives the wanted random sequence";
    return "";
}

RandomGenerator generator_for_clock_line(const std::string& clock_line) {
    const ReplayScript script = parse_replay_script(clock_line + "\n");
    RandomGenerator generator;
    generator.seed(static_cast<double>(seconds_at(script.clock)));
    return generator;
}

std::span<const std::uint16_t> built_car_image() {
    return images().car_image;
}
std::span<const std::uint16_t> built_animal_image() {
    return images().animal_image;
}

bool dump_shows_text(const DumpedScreen& screen, int row, int column, std::string_view text) {
    return text_is_drawn([&screen](int x, int y) { return dumped_pixel(screen, x, y); }, row,
                         column, text);
}

bool dump_shows_image(const DumpedScreen& screen, int x, int y,
                      std::span<const std::uint16_t> image) {
    // The first element counts bits, two to a pixel, so 28 means 14 pixels.
    const int width = image[0] / 2;
    const int height = image[1];
    for (int r = 0; r < height; ++r) {
        for (int i = 0; i < width; ++i) {
            if (dumped_pixel(screen, x + i, y + r) != image_pixel(image, i, r)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace garvok::test
