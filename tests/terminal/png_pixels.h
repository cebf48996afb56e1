#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace garvok::test {

// A PNG's pixels as 0xRRGGBB, row by row (none if it cannot be read): the replay runner's screens,
// to compare with what a pane shows.
std::vector<std::uint32_t> png_pixels(const std::string& path);

}  // namespace garvok::test
