#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/host.h"
#include "platform/machine/random_generator.h"
#include "platform/machine/screen/display.h"
#include "tests/support/collecting_log.h"

namespace garvok::test {

struct ReplayResult {
    int status = -1;
    std::vector<LoggedLine> log;

    // The lines whose event starts with `prefix`.
    std::vector<LoggedLine> lines_starting(std::string_view prefix) const;
};

// Runs the whole program on the headless host, driven by the script text.
ReplayResult replay(const std::string& script);

// A file for a dump in the test's temporary directory, and the pixel values it holds.
std::string dump_path(std::string_view name);
using DumpedScreen = std::vector<std::string>;  // 200 rows of 320 digits
DumpedScreen read_graphics_dump(const std::string& path);
std::uint8_t dumped_pixel(const DumpedScreen& screen, int x, int y);

// The time of day whose seed gives a random sequence the predicate accepts, searched from noon
// in hundredths of a second; as a script's "clock HH:MM:SS.hh" line.
std::string clock_line_for(const std::function<bool(RandomGenerator&)>& accepts);
// The generator as the program seeds it at that time of day.
RandomGenerator generator_for_clock_line(const std::string& clock_line);

// The images the game builds, for comparisons with dumps.
std::span<const std::uint16_t> built_car_image();
std::span<const std::uint16_t> built_animal_image();

// Whether the dumped screen shows the text's cells as print_text draws them.
bool dump_shows_text(const DumpedScreen& screen, int row, int column, std::string_view text);
bool dump_shows_image(const DumpedScreen& screen, int x, int y,
                      std::span<const std::uint16_t> image);

}  // namespace garvok::test
