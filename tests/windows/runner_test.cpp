// garvok-replay.exe under Wine against the native runner: the same script gives the same log,
// exit status, error text and screen files (text dumps byte for byte, PNGs with equal pixels),
// for every script of the replay suite, a few matches of random keys and the faults a script
// can have. The Windows program's standard output and files carry the same bytes as Linux's (no
// carriage returns), and its names in UTF-8 open the same files.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/match_scripts.h"
#include "tests/support/shell_text.h"
#include "tests/windows/wine.h"

namespace garvok {
namespace {

namespace fs = std::filesystem;

struct RunnerRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `command` on the script in a fresh folder of its own, where the script names its files;
// with `arguments` in place of the script's name if they are given.
RunnerRun run_in(const fs::path& dir, const std::string& command, const std::string& script,
                 const std::string& script_name, const std::string& arguments = "") {
    fs::remove_all(dir);
    fs::create_directories(dir / fs::u8path(script_name).parent_path());
    std::ofstream(dir / fs::u8path(script_name), std::ios::binary) << script;
    const std::string line = "cd " + test::shell_quoted(dir.string()) + " && " + command + " " +
                             (arguments.empty() ? test::shell_quoted(script_name) : arguments) +
                             " >stdout.txt 2>stderr.txt";
    const int raw = std::system(line.c_str());
    RunnerRun run;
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
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    picture.read = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

struct Script {
    std::string name;
    std::string text;
    std::string file = "script.txt";  // the script's own file name, in UTF-8
};

// A match of keys at random moments, with screens and dumps along the way, to its verdict or
// its stop.
std::string random_match(std::uint32_t seed) {
    std::mt19937 random(seed);
    static const std::vector<std::string> kKeys = {"space", "a", "Z", "f1", "left", "7", "enter"};
    std::string script =
        "clock 0" + std::to_string(random() % 10) + ":30:00.25\nat 200 key space\n";
    int ms = 1500;
    for (int key = 0; key < 60; ++key) {
        ms += 40 + static_cast<int>(random() % 900);
        script += "at " + std::to_string(ms) + " key " + kKeys[random() % kKeys.size()] + "\n";
        if (key % 15 == 7) {
            script += "at " + std::to_string(ms + 1) + " screen s" + std::to_string(key) + ".png\n";
            script += "at " + std::to_string(ms + 1) + " dump d" + std::to_string(key) + ".txt\n";
        }
    }
    if (seed % 2 == 0) {
        script += "at " + std::to_string(ms + 500) + " key esc\nat " + std::to_string(ms + 9000) +
                  " key q\n";
    } else {
        script += "stop " + std::to_string(ms + 700) + "\n";
    }
    return script;
}

std::vector<Script> scripts() {
    std::vector<Script> all = {
        {"a whole match", test::lane_changing_match(1) + "at 30000 screen m.png\n"},
        {"a faulty script", "at 100 key space\nat soon key esc\n"},
        {"a screen that cannot be written", "at 100 screen missing/title.png\n"},
        {"a script and a screen named in UTF-8",
         "at 100 screen Spiele-\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC/Titel-\xC3\xBC.png\n"
         "at 100 dump Spiele-\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC/Titel-\xC3\xBC.txt\nat 200 key "
         "esc\n",
         "Spiele-\xC3\xBC-\xE6\x97\xA5\xE6\x9C\xAC/Skript.txt"},
    };
    for (const std::uint32_t seed : {27u, 2027u, 40u}) {
        all.push_back({"random match " + std::to_string(seed), random_match(seed)});
    }
    // And every script of the replay suite's golden files.
    const fs::path golden =
        fs::path(GARVOK_SOURCE_DIR) / "tests" / "programs" / "garvok-replay" / "golden";
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(golden)) {
        if (entry.path().extension() == ".script") {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        all.push_back({path.filename().string(), read_file(path)});
    }
    return all;
}

// Every file under `dir` but the script's and the output's, by its path relative to `dir`.
std::vector<fs::path> screen_files(const fs::path& dir, const std::string& script_file) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const fs::path name = fs::relative(entry.path(), dir);
        if (entry.is_directory() || name == fs::u8path(script_file) || name == "stdout.txt" ||
            name == "stderr.txt") {
            continue;
        }
        files.push_back(name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::size_t screens_asked(const std::string& script) {
    std::size_t asked = 0;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string at, time, kind;
        fields >> at >> time >> kind;
        if (at == "at" && (kind == "screen" || kind == "dump")) {
            ++asked;
        }
    }
    return asked;
}

class WindowsRunner : public ::testing::Test {
protected:
    void TearDown() override { test::end_wine(); }
};

TEST_F(WindowsRunner, GivesTheNativeRunnersLogStatusAndScreens) {
    const std::vector<Script> all = scripts();
    // The table above and at least the suite's title, monochrome and match scripts.
    ASSERT_GE(all.size(), 7u + 3u);
    const fs::path base = fs::temp_directory_path() / ("garvok-wine-" + std::to_string(getpid()));
    const std::string native = test::shell_quoted(GARVOK_REPLAY);
    const std::string windows = test::wine_command(GARVOK_WINDOWS_REPLAY);
    for (const Script& script : all) {
        SCOPED_TRACE(script.name);
        const RunnerRun expected = run_in(base / "native", native, script.text, script.file);
        const RunnerRun got = run_in(base / "windows", windows, script.text, script.file);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
        EXPECT_FALSE(expected.out.empty() && expected.err.empty());

        const std::vector<fs::path> files = screen_files(base / "native", script.file);
        EXPECT_EQ(screen_files(base / "windows", script.file), files);
        for (const fs::path& name : files) {
            SCOPED_TRACE(name.string());
            ASSERT_TRUE(fs::exists(base / "windows" / name));
            if (name.extension() == ".png") {
                const Picture a = read_png(base / "native" / name);
                const Picture b = read_png(base / "windows" / name);
                ASSERT_TRUE(a.read && b.read);
                EXPECT_EQ(b.width, a.width);
                EXPECT_EQ(b.height, a.height);
                EXPECT_TRUE(b.rgb == a.rgb);
            } else {
                EXPECT_EQ(read_file(base / "windows" / name), read_file(base / "native" / name));
            }
        }
        // Every screen file the script asked for was there to compare.
        if (expected.status != 2) {
            EXPECT_EQ(files.size(), screens_asked(script.text));
        }
    }
    fs::remove_all(base);
}

TEST_F(WindowsRunner, SaysItsHelpVersionAndABadCommandLineAsOnLinux) {
    const fs::path base =
        fs::temp_directory_path() / ("garvok-wine-cl-" + std::to_string(getpid()));
    for (const std::string arguments :
         {"--help", "--version", "--bogus script.txt", "-x", "script.txt more.txt"}) {
        SCOPED_TRACE(arguments);
        const RunnerRun expected =
            run_in(base / "native", test::shell_quoted(GARVOK_REPLAY), "", "script.txt", arguments);
        const RunnerRun got = run_in(base / "windows", test::wine_command(GARVOK_WINDOWS_REPLAY),
                                     "", "script.txt", arguments);
        EXPECT_EQ(got.status, expected.status);
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
    }
    fs::remove_all(base);
}

}  // namespace
}  // namespace garvok
