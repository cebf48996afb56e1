// The screenshots a software centre shows, as the build made them: the metainfo names each at
// the published page's address with its size and a caption, each is the replay runner's own
// screen enlarged by whole factors (every emulated pixel a block of one colour), and the
// metainfo passes AppStream's validator.

#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shell_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path kMetainfo =
    fs::path(GARVOK_SOURCE_DIR) / "desktop" / (std::string(GARVOK_APP_ID) + ".metainfo.xml");
const fs::path kShots = fs::path(GARVOK_BINARY_DIR) / "screenshots";
const fs::path kScreens =
    fs::path(GARVOK_BINARY_DIR) / "programs" / "garvok-screenshots" / "screens";
const std::string kPublished = "https://garvok.github.io/garvok/screenshots/";

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

Picture read_png(const fs::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) != 0) {
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        for (std::size_t at = 0; at + 2 < bytes.size(); at += 3) {
            picture.rgb.push_back((std::uint32_t{bytes[at]} << 16) |
                                  (std::uint32_t{bytes[at + 1]} << 8) | bytes[at + 2]);
        }
    }
    png_image_free(&image);
    return picture;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Listed {
    std::string caption;
    int width = 0;
    int height = 0;
    std::string url;
};

std::vector<Listed> listed_screenshots() {
    const std::string xml = read_file(kMetainfo);
    const std::regex screenshot(
        R"re(<screenshot[^s>]*>\s*<caption>([^<]*)</caption>\s*)re"
        R"re(<image type="source" width="(\d+)" height="(\d+)">([^<]*)</image>)re");
    std::vector<Listed> listed;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), screenshot);
         it != std::sregex_iterator(); ++it) {
        listed.push_back({(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]), (*it)[4]});
    }
    return listed;
}

// Each screenshot, the screen the replay wrote for it, and the enlargement: 5 x 6 is the
// window's 4:3; a terminal of 320 x 100 cells shows the pixels square.
struct Made {
    const char* shot;
    const char* screen;
    int width_factor;
    int height_factor;
};
constexpr std::array<Made, 4> kMade = {{
    {"title.png", "title-screen.png", 5, 6},
    {"match.png", "match-screen.png", 5, 6},
    {"verdict.png", "verdict-screen.png", 5, 6},
    {"terminal.png", "crash-screen.png", 4, 4},
}};

TEST(Screenshots, TheMetainfoNamesEachAtThePublishedPageWithItsSizeAndACaption) {
    const std::vector<Listed> listed = listed_screenshots();
    ASSERT_EQ(listed.size(), kMade.size()) << "screenshots in " << kMetainfo;
    for (const Listed& entry : listed) {
        SCOPED_TRACE(entry.url);
        EXPECT_FALSE(entry.caption.empty());
        ASSERT_EQ(entry.url.rfind(kPublished, 0), 0u);
        const Picture shot = read_png(kShots / entry.url.substr(kPublished.size()));
        EXPECT_EQ(shot.width, entry.width);
        EXPECT_EQ(shot.height, entry.height);
    }
    // One of them is what a software centre shows first.
    const std::string xml = read_file(kMetainfo);
    const std::regex first(R"(<screenshot type="default">)");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(xml.begin(), xml.end(), first), std::sregex_iterator()),
        1);
}

TEST(Screenshots, EachIsItsScreenEnlargedByWholeFactors) {
    std::vector<std::vector<std::uint32_t>> screens;
    for (const Made& made : kMade) {
        SCOPED_TRACE(made.shot);
        const Picture screen = read_png(kScreens / made.screen);
        const Picture shot = read_png(kShots / made.shot);
        ASSERT_EQ(screen.width, 320);
        ASSERT_EQ(screen.height, 200);
        ASSERT_EQ(shot.width, 320 * made.width_factor);
        ASSERT_EQ(shot.height, 200 * made.height_factor);
        int wrong = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                wrong += shot.at(x, y) != screen.at(x / made.width_factor, y / made.height_factor);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike their emulated pixel";
        screens.push_back(screen.rgb);
    }
    // Four moments of the match, no two the same screen.
    for (std::size_t a = 0; a < screens.size(); ++a) {
        for (std::size_t b = a + 1; b < screens.size(); ++b) {
            EXPECT_NE(screens[a], screens[b]) << kMade[a].screen << " and " << kMade[b].screen;
        }
    }
}

// AppStream's validator, pedantic, without what needs the network. The one hint it gives, an
// upper-case letter in the desktop's name for the game, is the name the installed menu entry,
// icon and window class have carried since the first release.
TEST(Screenshots, TheMetainfoPassesThePedanticValidator) {
    const std::string command = "appstreamcli validate --pedantic --no-net " +
                                garvok::test::shell_quoted(kMetainfo.string()) + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        output += chunk.data();
    }
    EXPECT_EQ(pclose(pipe), 0) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 2 && line[1] == ':' &&
            line.find("cid-contains-uppercase-letter") == std::string::npos) {
            ADD_FAILURE() << line;
        }
    }
}

}  // namespace
