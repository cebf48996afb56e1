// The release's documents in step with the programs' version: the changelog, the Debian changelog
// and the metainfo each name it as their newest release, so that a version bump that forgets one
// of them fails here rather than in a software centre or a Debian upload.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first match of `pattern`'s group 1 in the file, or empty.
std::string first_version(const fs::path& path, const std::string& pattern) {
    const std::string text = read_file(fs::path(GARVOK_SOURCE_DIR) / path);
    std::smatch found;
    return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : std::string();
}

TEST(ReleaseNotes, EachNamesTheProgramsVersionAsItsNewestRelease) {
    struct Document {
        fs::path path;
        std::string newest;  // the pattern of its newest entry's version
    };
    const Document documents[] = {
        {"CHANGELOG.md", R"(\n## ([0-9.]+) )"},
        {"packaging/debian/changelog", R"(^garvok \(([0-9.]+)\))"},
        {fs::path("desktop") / (std::string(GARVOK_APP_ID) + ".metainfo.xml"),
         R"re(<release version="([0-9.]+)")re"},
    };
    for (const Document& document : documents) {
        EXPECT_EQ(first_version(document.path, document.newest), GARVOK_VERSION) << document.path;
    }
}

}  // namespace
