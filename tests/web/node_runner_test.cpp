// The replay runner built for the browser, under plain node, against the native runner: the
// same script gives the same log, exit status, error text and screen files (text dumps byte for
// byte, PNGs with equal pixels). This is the proof that the page runs the same game.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/match_scripts.h"

namespace garvok {
namespace {

namespace fs = std::filesystem;

// Each script is run by the native runner and then by the node build, in sibling directories under
// one temporary base, and the two results are compared. run_in writes the script, runs the command
// through the shell and gathers its status and output into a RunnerRun. The native run is the
// expected side: its files decide which names are looked for in the node run, and a count of the
// script's screen and dump lines catches files that both runs failed to write.
struct RunnerRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that can't be opened gives an empty string, the same as an empty file, so callers that
// care must check that it exists first.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `command` SCRIPT in a fresh directory of its own, where the script names its files.
RunnerRun run_in(const fs::path& dir, const std::string& command, const std::string& script) {
    // Files left by the previous script would otherwise be counted and compared as this one's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is closed at the end of this statement, so the script is fully on disk
    // before the command reads it.
    std::ofstream(dir / "script.txt") << script;
    const std::string line =
        "cd '" + dir.string() + "' && " + command + " script.txt >stdout.txt 2>stderr.txt";
    const int raw = std::system(line.c_str());
    RunnerRun run;
    // The status stays -1 when the shell could not be started or did not exit normally.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_file(dir / "stdout.txt");
    run.err = read_file(dir / "stderr.txt");
    return run;
}

struct Picture {
    bool read = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<png_byte> rgb;
};

Picture read_png(const fs::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, which fills in the size. On failure the picture goes back with read
    // still false.
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    // Asks for plain RGB whatever the file stores, so only pixels are compared, not the encoding.
    // It must be set before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel, or 192,000
    // for 320 x 200.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

// The name is not owned; the string it points to must outlive the Script.
struct Script {
    const char* name;
    std::string text;
};

// A long match with screens along the way: lane changes, crashes, driver points, the verdict.
std::string match_with_screens() {
    std::string script = test::lane_changing_match(2);
    // Gives 14 dumps, from 1500 to 119800 ms. The time in each file name keeps one from
    // overwriting another.
    for (int ms = 1500; ms < 125000; ms += 9100) {
        script += "at " + std::to_string(ms) + " dump d" + std::to_string(ms) + ".txt\n";
    }
    for (int ms = 2500; ms < 125000; ms += 31000) {
        script += "at " + std::to_string(ms) + " screen s" + std::to_string(ms) + ".png\n";
    }
    return script;
}

std::vector<Script> scripts() {
    std::vector<Script> all = {
        {"title",
         "clock 10:00:00.00\nat 100 screen title.png\nat 100 dump title.txt\n"
         "at 500 key esc\n"},
        {"monochrome warning",
         "monochrome\nat 100 screen warning.png\nat 100 dump warning.txt\n"
         "at 900 key a\n"},
        {"every kind of key on the title",
         "at 100 key f1\nat 110 key up\nat 120 key ctrl-break\nat 130 key shift\nat 140 key A\n"
         "at 150 key ~\nat 160 key del\nat 170 dump keys.txt\nat 200 key esc\n"},
        {"a match stopped",
         "clock 23:59:59.90\nat 500 key space\nat 3000 screen play.png\n"
         "stop 4000\n"},
        {"a whole match", match_with_screens()},
        {"a faulty script", "at 100 key space\nat soon key esc\n"},
        {"a screen that cannot be written", "at 100 screen missing/title.png\n"},
    };
    // And every script of the replay suite's golden files.
    static std::vector<std::string> names;
    const fs::path golden = fs::path(GARVOK_SOURCE_DIR) / "tests" / "programs" / "garvok-replay" / "golden";
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(golden)) {
        if (entry.path().extension() == ".script") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    names.clear();
    // Reserved up front because the scripts hold pointers into these strings: a reallocation would
    // move short names and leave the pointers dangling.
    names.reserve(found.size());
    for (const fs::path& path : found) {
        names.push_back(path.filename().string());
        all.push_back({names.back().c_str(), read_file(path)});
    }
    return all;
}

TEST(NodeRunner, GivesTheNativeRunnersLogStatusAndScreens) {
    const std::vector<Script> all = scripts();
    // The table above and at least the suite's title, monochrome and match scripts.
    ASSERT_GE(all.size(), 7u + 3u);
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const fs::path base = fs::temp_directory_path() / ("garvok-node-" + std::to_string(getpid()));
    const std::string native = std::string("'") + GARVOK_REPLAY + "'";
    const std::string node = std::string("'") + GARVOK_NODE + "' '" + GARVOK_NODE_REPLAY + "'";
    for (const Script& script : all) {
        SCOPED_TRACE(script.name);
        const RunnerRun expected = run_in(base / "native", native, script.text);
        const RunnerRun got = run_in(base / "node", node, script.text);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
        // Two silent runs would be equal and prove nothing.
        EXPECT_FALSE(expected.out.empty() && expected.err.empty());

        std::size_t screens = 0;
        for (const auto& entry : fs::directory_iterator(base / "native")) {
            const fs::path name = entry.path().filename();
            if (name == "script.txt" || name == "stdout.txt" || name == "stderr.txt") {
                continue;
            }
            SCOPED_TRACE(name.string());
            ++screens;
            ASSERT_TRUE(fs::exists(base / "node" / name));
            if (name.extension() == ".png") {
                const Picture a = read_png(entry.path());
                const Picture b = read_png(base / "node" / name);
                // Two pictures that both failed to load could otherwise pass as equal.
                ASSERT_TRUE(a.read && b.read);
                EXPECT_EQ(b.width, a.width);
                EXPECT_EQ(b.height, a.height);
                EXPECT_TRUE(b.rgb == a.rgb);
            } else {
                EXPECT_EQ(read_file(base / "node" / name), read_file(entry.path()));
            }
        }
        // Every screen file the script asked for was there to compare.
        std::size_t asked = 0;
        std::istringstream lines(script.text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            std::string at, time, kind;
            // For "at 100 screen title.png" kind is "screen" and the line counts; "at 500 key esc"
            // does not. Shorter lines leave the missing fields empty.
            fields >> at >> time >> kind;
            if (at == "at" && (kind == "screen" || kind == "dump")) {
                ++asked;
            }
        }
        // A run that ends with status 2 may leave files unwritten. The script naming
        // missing/title.png asks for one screen and leaves none, so it passes only with that
        // status.
        if (expected.status != 2) {
            EXPECT_EQ(screens, asked);
        }
    }
    // A failed ASSERT returns before this, leaving both directories on disk.
    fs::remove_all(base);
}

}  // namespace
}  // namespace garvok
