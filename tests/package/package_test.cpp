// The Debian package as players get it: its file list and control fields (dpkg-deb), lintian,
// the desktop's validators, and the unpacked package run from where it was unpacked: the menu
// entry's command opens the game's window, garvok-replay plays a script, and each icon shows
// the car.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/car_icon/car_icon.h"
#include "tests/package/icon_expectation.h"
#include "tests/package/window_properties.h"
#include "tests/sdl/x_session.h"
#include "tests/support/shell_text.h"

namespace garvok {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command; every path given to it comes from the build, not from a user.
CommandResult run(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quoted(const fs::path& path) {
    return test::shell_quoted(path.string());
}

// The one package the fixture built.
fs::path package_file() {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(GARVOK_PACKAGE_FOLDER)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("garvok_" GARVOK_VERSION "_") && name.ends_with(".deb")) {
            found.push_back(entry.path());
        }
    }
    return found.size() == 1 ? found.front() : fs::path();
}

std::vector<int> icon_sizes() {
    std::vector<int> sizes;
    std::istringstream list(GARVOK_ICON_SIZES);
    for (std::string size; std::getline(list, size, ',');) {
        sizes.push_back(std::stoi(size));
    }
    return sizes;
}

std::string icon_path(int size) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return "/usr/share/icons/hicolor/" + folder + "/apps/" GARVOK_APP_ID ".png";
}

const std::string kScalableIcon = "/usr/share/icons/hicolor/scalable/apps/" GARVOK_APP_ID ".svg";
const std::string kDesktopEntry = "/usr/share/applications/" GARVOK_APP_ID ".desktop";
const std::string kMetainfo = "/usr/share/metainfo/" GARVOK_APP_ID ".metainfo.xml";

std::string read_text(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The value of a key in the desktop entry's main group.
std::string desktop_value(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// The plain files the package holds, by their installed paths; empty when it cannot be read.
std::set<std::string> package_files(const fs::path& deb) {
    const CommandResult listing = run("dpkg-deb --contents " + quoted(deb));
    std::set<std::string> files;
    std::istringstream lines(listing.output);
    for (std::string line; listing.status == 0 && std::getline(lines, line);) {
        if (line.starts_with("-")) {
            files.insert(line.substr(line.find("./") + 1));
        }
    }
    return files;
}

class Package : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(deb_.empty()) << "no package in " GARVOK_PACKAGE_FOLDER; }
    fs::path deb_ = package_file();
};

TEST_F(Package, HoldsTheProgramsTheirDesktopFilesAndDocuments) {
    std::set<std::string> expected = {
        "/usr/games/garvok",
        "/usr/games/garvok-replay",
        kDesktopEntry,
        kMetainfo,
        kScalableIcon,
        "/usr/share/man/man6/garvok.6.gz",
        "/usr/share/man/man6/garvok-replay.6.gz",
        "/usr/share/doc/garvok/copyright",
        "/usr/share/doc/garvok/changelog.Debian.gz",
        "/usr/share/doc/garvok/changelog.gz",
    };
    for (const int size : icon_sizes()) {
        expected.insert(icon_path(size));
    }
    EXPECT_EQ(package_files(deb_), expected);
}

// `cmake --install --strip` to a prefix of its own puts the package's files there, the binaries
// stripped, all but the Debian changelog, which belongs to the package alone.
TEST_F(Package, PlainInstallHoldsItsFilesButTheDebianChangelog) {
    char folder[] = "/tmp/garvok-install-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const fs::path prefix = folder;
    const CommandResult install =
        run(quoted(GARVOK_CMAKE) + " --install " + quoted(GARVOK_BINARY_DIR) +
            " --strip --prefix " + quoted(prefix));
    EXPECT_EQ(install.status, 0) << install.output;
    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix)) {
        if (entry.is_regular_file()) {
            installed.insert("/usr/" + entry.path().lexically_relative(prefix).string());
        }
    }
    std::set<std::string> expected = package_files(deb_);
    EXPECT_EQ(expected.erase("/usr/share/doc/garvok/changelog.Debian.gz"), 1u);
    EXPECT_EQ(installed, expected);
    for (const std::string program : {"games/garvok", "games/garvok-replay"}) {
        const CommandResult file = run("file --brief " + quoted(prefix / program));
        EXPECT_NE(file.output.find(", stripped"), std::string::npos)
            << program << ": " << file.output;
    }
    fs::remove_all(prefix);
}

TEST_F(Package, ControlFieldsNameTheGameAndTheLibrariesItsBinariesUse) {
    const std::string architecture = run("dpkg --print-architecture").output;
    struct Field {
        std::string name;
        std::string expected_part;
    };
    // libpng's package is libpng16-16t64 on newer releases (Ubuntu 24.04).
    const std::vector<Field> fields = {
        {"Package", "garvok\n"},          {"Version", GARVOK_VERSION "\n"},
        {"Architecture", architecture},   {"Section", "games\n"},
        {"Depends", "libsdl2-2.0-0 (>="}, {"Depends", "libpng16-16"},
        {"Depends", "libc6 (>="},         {"Description", "\n Garvok is a small PC arcade game"},
    };
    for (const Field& field : fields) {
        const CommandResult value = run("dpkg-deb --field " + quoted(deb_) + " " + field.name);
        EXPECT_EQ(value.status, 0) << value.output;
        EXPECT_NE(value.output.find(field.expected_part), std::string::npos)
            << field.name << ": " << value.output;
    }
}

TEST_F(Package, LintianFindsNoError) {
    const CommandResult lintian = run("lintian --fail-on error " + quoted(deb_));
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(line.starts_with("E: ")) << line;
    }
}

// Debian's hardening checks (lintian's informational tags) find the binaries built with its
// flags: fortified functions, the stack protector, full RELRO with immediate binding, PIE.
TEST_F(Package, LintianFindsTheBinariesHardened) {
    const CommandResult lintian = run("lintian --display-info " + quoted(deb_));
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find(" hardening-"), std::string::npos) << line;
    }
}

// The binaries as built, debug information and all, name no folder of the machine they were
// built on: the source folder is ".", the build folder "build" whatever it is called, so that
// the package's build-ids, digests of the whole binaries, are the same from any folder.
TEST(BuiltBinaries, NameNoFolderOfTheBuild) {
    if (!GARVOK_HARDENED) {
        GTEST_SKIP() << "the folders are mapped with Debian's flags (GARVOK_HARDEN)";
    }
    const std::string build_name = fs::path(GARVOK_BINARY_DIR).filename().string();
    for (const char* program : {"garvok", "garvok-replay"}) {
        const fs::path binary = fs::path(GARVOK_BINARY_DIR) / "bin" / program;
        const CommandResult strings = run("strings -a " + quoted(binary));
        ASSERT_EQ(strings.status, 0) << strings.output;
        for (const std::string& folder :
             {std::string(GARVOK_SOURCE_DIR), std::string(GARVOK_BINARY_DIR),
              "./" + build_name + "/", "/" + build_name + "/include/"}) {
            EXPECT_EQ(strings.output.find(folder), std::string::npos)
                << program << " names " << folder;
        }
        EXPECT_NE(strings.output.find("build/include/"), std::string::npos)
            << program << " names no header of the build folder's, mapped or not";
    }
}

// The seconds since 1970 of the last commit of the sources; -1 when git cannot tell.
long long last_commit_time() {
    const CommandResult git =
        run("git -C " + quoted(GARVOK_SOURCE_DIR) + " log -1 --format=%ct 2>/dev/null");
    return git.status == 0 && !git.output.empty() ? std::stoll(git.output) : -1;
}

// A time as GNU tar lists it with --full-time in UTC: "2026-12-24 11:51:58".
std::string utc_text(long long seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

struct ArMember {
    std::string name;
    long long time = -1;
    std::string mode;  // octal
};

// The members of the package's ar archive as their headers give them: a 60-byte header each
// (name, time, owner, group, mode, size), the data padded to an even length.
std::vector<ArMember> ar_members(const fs::path& deb) {
    std::ifstream file(deb, std::ios::binary);
    std::string magic(8, '\0');
    file.read(magic.data(), 8);
    std::vector<ArMember> members;
    if (magic != "!<arch>\n") {
        return members;
    }
    for (std::string header(60, '\0'); file.read(header.data(), 60);) {
        ArMember member{header.substr(0, 16), std::stoll(header.substr(16, 12)),
                        header.substr(40, 8)};
        member.name.erase(member.name.find_last_not_of(' ') + 1);
        member.mode.erase(member.mode.find_last_not_of(' ') + 1);
        members.push_back(member);
        const long long size = std::stoll(header.substr(48, 10));
        file.seekg(size + size % 2, std::ios::cur);
    }
    return members;
}

// Every file in the package, its control files and the archive's own members carry the time of
// the last commit, whenever the package was built, are root's and have the usual modes: two
// builds of one commit give the same package.
TEST_F(Package, EveryFileCarriesTheTimeOfTheLastCommitAndUsualModes) {
    const long long commit_time = last_commit_time();
    ASSERT_GT(commit_time, 0) << "no commit time from git in " GARVOK_SOURCE_DIR;
    const std::vector<ArMember> members = ar_members(deb_);
    EXPECT_EQ(members.size(), 3u);
    for (const ArMember& member : members) {
        EXPECT_EQ(member.time, commit_time) << member.name;
        EXPECT_EQ(member.mode, "100644") << member.name;
    }
    const std::string commit_text = utc_text(commit_time);
    for (const std::string part : {"--fsys-tarfile", "--ctrl-tarfile"}) {
        const CommandResult listing = run("dpkg-deb " + part + " " + quoted(deb_) +
                                          " | TZ=UTC tar --list --verbose --full-time "
                                          "--numeric-owner --file -");
        ASSERT_EQ(listing.status, 0) << listing.output;
        std::istringstream lines(listing.output);
        int files = 0;
        for (std::string line; std::getline(lines, line); ++files) {
            std::istringstream fields(line);
            std::string mode, owner, size, day, time;
            fields >> mode >> owner >> size >> day >> time;
            EXPECT_EQ(day + " " + time, commit_text) << part << ": " << line;
            EXPECT_EQ(owner, "0/0") << part << ": " << line;
            EXPECT_TRUE(mode == "drwxr-xr-x" || mode == "-rwxr-xr-x" || mode == "-rw-r--r--")
                << part << ": " << line;
        }
        EXPECT_GT(files, 1) << part;
    }
}

// The package unpacked (dpkg-deb -x) into a folder of the test's own.
class UnpackedPackage : public Package {
protected:
    void SetUp() override {
        Package::SetUp();
        char folder[] = "/tmp/garvok-package-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root_ = folder;
        const CommandResult unpacked =
            run("dpkg-deb --extract " + quoted(deb_) + " " + quoted(root_));
        ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    }
    void TearDown() override {
        if (!root_.empty()) {
            fs::remove_all(root_);
        }
    }
    fs::path installed(const std::string& path) const { return root_ / path.substr(1); }

    fs::path root_;
};

TEST_F(UnpackedPackage, DesktopFilesPassTheirValidators) {
    const std::vector<std::string> validations = {
        "desktop-file-validate " + quoted(installed(kDesktopEntry)),
        "appstreamcli validate --no-net " + quoted(installed(kMetainfo)),
    };
    for (const std::string& validation : validations) {
        const CommandResult result = run(validation);
        EXPECT_EQ(result.status, 0) << validation << "\n" << result.output;
    }
}

// Each document that names a version names this one, so a new version cannot ship with an old
// changelog or manual: the manuals the programs' own version, the changelogs and the metainfo
// the release it is or comes after (between releases the version is that release's "+dev").
TEST_F(UnpackedPackage, DocumentsNameThisVersion) {
    struct Document {
        std::string path;
        std::string expected_part;
    };
    const std::vector<Document> documents = {
        {"/usr/share/doc/garvok/changelog.Debian.gz", "garvok (" GARVOK_RELEASED_VERSION ") "},
        {"/usr/share/doc/garvok/changelog.gz", "## " GARVOK_RELEASED_VERSION " "},
        {"/usr/share/man/man6/garvok.6.gz", "\"garvok " GARVOK_VERSION "\""},
        {"/usr/share/man/man6/garvok-replay.6.gz", "\"garvok " GARVOK_VERSION "\""},
        {kMetainfo, "<release version=\"" GARVOK_RELEASED_VERSION "\""},
    };
    for (const Document& document : documents) {
        const CommandResult text = run("zcat --force " + quoted(installed(document.path)));
        EXPECT_EQ(text.status, 0) << text.output;
        EXPECT_NE(text.output.find(document.expected_part), std::string::npos)
            << document.path << " does not say " << document.expected_part;
    }
}

TEST_F(UnpackedPackage, BinariesAreStripped) {
    for (const std::string program : {"/usr/games/garvok", "/usr/games/garvok-replay"}) {
        const CommandResult file = run("file --brief " + quoted(installed(program)));
        EXPECT_NE(file.output.find("ELF"), std::string::npos) << file.output;
        EXPECT_NE(file.output.find(", stripped"), std::string::npos)
            << program << ": " << file.output;
    }
}

// The menu entry's command, a full path into the package (/usr/games is not on every desktop's
// PATH), run from the unpacked package, opens the game's window under the desktop's name for it,
// with its icon; closing the window ends it.
TEST_F(UnpackedPackage, MenuEntryOpensTheWindowByItsName) {
    const std::string entry = read_text(installed(kDesktopEntry));
    EXPECT_EQ(desktop_value(entry, "Icon"), GARVOK_APP_ID);
    EXPECT_EQ(desktop_value(entry, "StartupWMClass"), GARVOK_APP_ID);
    const std::string exec = desktop_value(entry, "Exec");
    const std::string command = exec.substr(0, exec.find(' '));
    EXPECT_EQ(desktop_value(entry, "TryExec"), command);
    ASSERT_TRUE(command.starts_with("/usr/games/")) << entry;
    const fs::path program = installed(command);
    ASSERT_TRUE(fs::exists(program)) << "the package has no " << command;

    XServer x;
    ASSERT_FALSE(x.display().empty()) << "could not start Xvfb";
    ChildProcess garvok(program.string(), {"DISPLAY=" + x.display(), "WAYLAND_DISPLAY",
                                           "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
    const std::optional<std::uint64_t> window = x.find_window("Garvok", 15s);
    ASSERT_TRUE(window.has_value()) << "no window; stderr: " << garvok.standard_error();
    // The window's icon is the 64 px icon the package installs, pixel for pixel.
    const test::RgbaPicture installed_icon = test::read_png(installed(icon_path(64)).string());
    ASSERT_EQ(installed_icon.width, 64);
    std::vector<std::uint32_t> expected_icon = {64, 64};
    for (const test::Rgba& pixel : installed_icon.pixels) {
        // Fully transparent pixels carry no colour.
        expected_icon.push_back(
            pixel.alpha == 0 ? 0
                             : static_cast<std::uint32_t>(pixel.alpha) << 24 |
                                   static_cast<std::uint32_t>(pixel.red) << 16 |
                                   static_cast<std::uint32_t>(pixel.green) << 8 | pixel.blue);
    }
    test::WindowIdentity identity;
    for (auto give_up = std::chrono::steady_clock::now() + 5s;
         identity.icon.empty() && std::chrono::steady_clock::now() < give_up;) {
        identity = test::window_identity(x.display(), *window);
    }
    EXPECT_EQ(identity.instance, GARVOK_APP_ID);
    EXPECT_EQ(identity.klass, GARVOK_APP_ID);
    for (std::size_t i = 2; i < identity.icon.size(); ++i) {
        identity.icon[i] = (identity.icon[i] >> 24) == 0 ? 0 : identity.icon[i];
    }
    EXPECT_TRUE(identity.icon == expected_icon)
        << "the window's icon holds " << identity.icon.size() << " values, its first "
        << (identity.icon.empty() ? 0 : identity.icon[0]) << "; the 64 px icon's would be "
        << expected_icon.size();
    ASSERT_TRUE(x.request_close(*window));
    EXPECT_EQ(garvok.wait_exit(10s), 0) << garvok.standard_error();
}

// The unpacked garvok-replay plays the title, a match's start and the script's stop.
class UnpackedReplay : public UnpackedPackage {
protected:
    CommandResult replay(const std::string& script) {
        const fs::path file = root_ / "script.txt";
        std::ofstream(file) << script;
        return run(quoted(installed("/usr/games/garvok-replay")) + " " + quoted(file));
    }
};

TEST_F(UnpackedReplay, RunsAScript) {
    const fs::path screen = root_ / "play.png";
    const CommandResult result = replay("clock 10:00:00.00\nat 100 key space\nat 1000 screen " +
                                        screen.string() + "\nstop 1000\n");
    EXPECT_EQ(result.status, 3) << result.output;
    EXPECT_TRUE(result.output.starts_with("0.000 start\n100.000 key space\n")) << result.output;
    EXPECT_NE(result.output.find(" tone "), std::string::npos) << result.output;
    EXPECT_TRUE(result.output.ends_with("1000.000 stop\n")) << result.output;
    EXPECT_EQ(test::read_png(screen.string()).width, 320);
}

// The icon is installed at every size desktops ask for. At each it reads on white, grey and
// black panels (the car filling it, its rim whole); where the largest whole factor fills it
// enough it is the car the match shows with a black rim round it, enlarged pixel for pixel.
TEST_F(UnpackedPackage, IconsShowTheCarWithADarkRim) {
    EXPECT_EQ(icon_sizes(), (std::vector<int>{16, 22, 24, 32, 48, 64, 128, 256}));
    const test::RgbaPicture car = test::with_dark_rim(test::car_as_the_match_shows());
    ASSERT_GT(car.width, 2);
    for (const int size : icon_sizes()) {
        SCOPED_TRACE("icon " + std::to_string(size));
        const test::RgbaPicture icon = test::read_png(installed(icon_path(size)).string());
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        for (const std::string& fault : test::icon_reading_faults(icon)) {
            ADD_FAILURE() << fault;
        }
        int partly_opaque = 0;
        for (const test::Rgba& pixel : icon.pixels) {
            partly_opaque += pixel.alpha != 0 && pixel.alpha != 255 ? 1 : 0;
        }
        EXPECT_EQ(partly_opaque, 0) << "no pixel half mixes into the panel";
        if (!test::whole_factor_fills(car, size)) {
            continue;
        }
        const test::RgbaPicture expected = test::expected_icon(car, size);
        int opaque = 0;
        int wrong = 0;
        std::string first;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const test::Rgba& want = expected.at(x, y);
                const test::Rgba& got = icon.at(x, y);
                const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
                const bool same =
                    near(want.alpha, got.alpha) &&
                    (want.alpha == 0 || (near(want.red, got.red) && near(want.green, got.green) &&
                                         near(want.blue, got.blue)));
                opaque += want.alpha == 255 ? 1 : 0;
                if (!same && wrong++ == 0) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "(%d, %d) is %02x%02x%02x alpha %d, not %02x%02x%02x alpha %d", x,
                                  y, got.red, got.green, got.blue, got.alpha, want.red, want.green,
                                  want.blue, want.alpha);
                    first = text;
                }
            }
        }
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(wrong, 0) << first;
    }
}

// The icon's code reads at every size from 16 px up, not only at the installed ones: other
// systems' icon files ask for sizes of their own.
TEST(CarIcon, ReadsAtEverySizeFromSixteenUp) {
    for (int size = 16; size <= 256; ++size) {
        const IconImage image = render_car_icon(size);
        ASSERT_EQ(image.size, size);
        test::RgbaPicture icon{size, size, {}};
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
            icon.pixels.push_back(
                {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]});
        }
        for (const std::string& fault : test::icon_reading_faults(icon)) {
            ADD_FAILURE() << size << " px: " << fault;
        }
    }
}

// The attributes of each element NAME in an XML text, in document order.
std::vector<std::map<std::string, std::string>> xml_elements(const std::string& xml,
                                                             const std::string& name) {
    std::vector<std::map<std::string, std::string>> elements;
    const std::regex element("<" + name + "\\s([^>]*)>");
    const std::regex attribute("([A-Za-z:-]+)=\"([^\"]*)\"");
    for (auto found = std::sregex_iterator(xml.begin(), xml.end(), element);
         found != std::sregex_iterator(); ++found) {
        std::map<std::string, std::string> attributes;
        const std::string text = (*found)[1];
        for (auto pair = std::sregex_iterator(text.begin(), text.end(), attribute);
             pair != std::sregex_iterator(); ++pair) {
            attributes[(*pair)[1]] = (*pair)[2];
        }
        elements.push_back(attributes);
    }
    return elements;
}

// The scalable icon is well-formed XML in a square view box, the car centred in it: its rim a
// path round the car's outline, filled and stroked in black, under one path for each of the
// car's colours, whose rectangles, one a run of pixels of that colour in a row, cover exactly
// the car's pixels and nothing else. Drawn as desktops draw it (rsvg-convert) at the small sizes
// and a large one, it reads on white, grey and black panels with its rim whole.
TEST_F(UnpackedPackage, ScalableIconKeepsItsRimAtEverySize) {
    const fs::path icon = installed(kScalableIcon);
    const CommandResult lint = run("xmllint --noout " + quoted(icon));
    EXPECT_EQ(lint.status, 0) << lint.output;
    const std::string svg = read_text(icon);
    const test::RgbaPicture car = test::car_as_the_match_shows();
    ASSERT_GT(car.width, 2);

    const auto roots = xml_elements(svg, "svg");
    ASSERT_EQ(roots.size(), 1u) << svg;
    std::map<std::string, std::string> root = roots.front();
    std::istringstream box(root["viewBox"]);
    double left = 0, top = 0, box_width = 0, box_height = 0;
    box >> left >> top >> box_width >> box_height;
    EXPECT_EQ(box_width, box_height);
    EXPECT_GE(box_width, std::max(car.width, car.height) + 2);
    EXPECT_EQ(left, (car.width - box_width) / 2.0);
    EXPECT_EQ(top, (car.height - box_height) / 2.0);

    const auto paths = xml_elements(svg, "path");
    ASSERT_GE(paths.size(), 2u) << svg;
    // Each path's subpaths, "MX Yh W v1h-W z", as the pixels they cover.
    const std::regex run_pattern(R"(M(-?[0-9]+) (-?[0-9]+)h([0-9]+)v1h-\3z)");
    const auto covered = [&](const std::string& d, std::vector<int>& painted) {
        std::string rest = std::regex_replace(d, run_pattern, "");
        EXPECT_EQ(rest, "") << "not runs of pixels: " << d.substr(0, 80);
        for (auto found = std::sregex_iterator(d.begin(), d.end(), run_pattern);
             found != std::sregex_iterator(); ++found) {
            const int x = std::stoi((*found)[1]);
            const int y = std::stoi((*found)[2]);
            const int width = std::stoi((*found)[3]);
            ASSERT_TRUE(x >= 0 && y >= 0 && width > 0 && x + width <= car.width && y < car.height)
                << x << " " << y << " " << width;
            for (int i = x; i < x + width; ++i) {
                ++painted[static_cast<std::size_t>(y * car.width + i)];
            }
        }
    };
    std::map<std::string, std::string> rim = paths.front();
    EXPECT_EQ(rim["fill"], "#000000");
    EXPECT_EQ(rim["stroke"], "#000000");
    EXPECT_EQ(rim["stroke-linejoin"], "round");
    EXPECT_GE(std::stod(rim["stroke-width"].empty() ? "0" : rim["stroke-width"]), 2.0)
        << "the rim reaches at least a unit beyond the car";
    std::vector<int> outline(car.pixels.size(), 0);
    covered(rim["d"], outline);
    std::vector<int> painted(car.pixels.size(), 0);
    std::vector<unsigned long> colours(car.pixels.size(), 0);
    for (std::size_t i = 1; i < paths.size(); ++i) {
        std::map<std::string, std::string> path = paths[i];
        ASSERT_EQ(path["fill"].size(), 7u) << path["fill"];
        const unsigned long fill = std::stoul(path["fill"].substr(1), nullptr, 16);
        std::vector<int> mine(car.pixels.size(), 0);
        covered(path["d"], mine);
        for (std::size_t at = 0; at < mine.size(); ++at) {
            painted[at] += mine[at];
            colours[at] = mine[at] != 0 ? fill : colours[at];
        }
    }
    for (int y = 0; y < car.height; ++y) {
        for (int x = 0; x < car.width; ++x) {
            const test::Rgba& want = car.at(x, y);
            const auto at = static_cast<std::size_t>(y * car.width + x);
            const int expected = want.alpha == 0 ? 0 : 1;
            EXPECT_EQ(outline[at], expected) << "the outline at (" << x << ", " << y << ")";
            EXPECT_EQ(painted[at], expected)
                << "(" << x << ", " << y << ") painted " << painted[at];
            if (want.alpha != 0) {
                EXPECT_EQ(colours[at], static_cast<unsigned long>(want.red) << 16 |
                                           static_cast<unsigned long>(want.green) << 8 | want.blue)
                    << "(" << x << ", " << y << ")";
            }
        }
    }

    for (const int size : {16, 22, 24, 32, 48, 64, 256}) {
        SCOPED_TRACE("drawn at " + std::to_string(size) + " px");
        const fs::path png = root_ / ("scalable-" + std::to_string(size) + ".png");
        const CommandResult drawn =
            run("rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) + " -o " +
                quoted(png) + " " + quoted(icon) + " 2>&1");
        ASSERT_EQ(drawn.status, 0) << drawn.output;
        const test::RgbaPicture picture = test::read_png(png.string());
        ASSERT_EQ(picture.width, size);
        for (const std::string& fault : test::icon_reading_faults(picture)) {
            ADD_FAILURE() << fault;
        }
    }
}

}  // namespace

}  // namespace garvok
