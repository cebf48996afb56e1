// The release's documents in step with the programs' version: the changelog, the Debian changelog
// and the metainfo each name the release as their newest, on the one date the manual pages carry
// too, so that a version bump that forgets one of them fails here rather than in a software
// centre or a Debian upload. A tree that is the release (GARVOK_RELEASE) has no unreleased
// changes and says the bare version; a tree between releases lists its changes as unreleased
// and says so in its version.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_source(const fs::path& path) {
    std::ifstream in(fs::path(GARVOK_SOURCE_DIR) / path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first match of `pattern` in `text` and its groups, as strings of their own; empty when
// there is none.
std::vector<std::string> first_match(const std::string& text, const std::string& pattern) {
    std::smatch found;
    std::vector<std::string> groups;
    if (std::regex_search(text, found, std::regex(pattern))) {
        for (const auto& group : found) {
            groups.push_back(group.str());
        }
    }
    return groups;
}

const fs::path kMetainfo = fs::path("desktop") / (std::string(GARVOK_APP_ID) + ".metainfo.xml");

// The newest release's version and date in each document, as "VERSION DATE" (ISO date).
struct Newest {
    fs::path path;
    std::string pattern;  // group 1 the version, group 2 the date
};

// A Debian changelog's trailer date, "Mon, 04 Jan 2027 09:00:00 +0000", as 2027-01-04.
std::string iso_of_debian_date(const std::string& day, const std::string& month,
                               const std::string& year) {
    constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (month == kMonths[i]) {
            return year + "-" + (i < 9 ? "0" : "") + std::to_string(i + 1) + "-" + day;
        }
    }
    return "month " + month;
}

TEST(ReleaseNotes, EachNamesTheReleaseAsItsNewestOnOneDate) {
    const Newest documents[] = {
        {"CHANGELOG.md", R"(\n## ([0-9][^ ]*) \(([0-9-]+)\)\n)"},
        {kMetainfo, R"re(<release version="([^"]+)" date="([0-9-]+)")re"},
    };
    std::string changelog_date;
    for (const Newest& document : documents) {
        const std::vector<std::string> found =
            first_match(read_source(document.path), document.pattern);
        ASSERT_EQ(found.size(), 3u) << document.path << " names no release";
        EXPECT_EQ(found[1], GARVOK_RELEASED_VERSION) << document.path;
        if (changelog_date.empty()) {
            changelog_date = found[2];
        }
        EXPECT_EQ(found[2], changelog_date) << document.path;
    }

    // The Debian changelog: its first entry, and that entry's trailer.
    const std::vector<std::string> debian =
        first_match(read_source("packaging/debian/changelog"),
                    R"(^garvok \(([^)]+)\)[^\n]*\n(?:\n|  [^\n]*\n)*? -- [^\n]*>  )"
                    R"([A-Z][a-z]{2}, ([0-9]{2}) ([A-Z][a-z]{2}) ([0-9]{4}) )");
    ASSERT_EQ(debian.size(), 5u) << "the Debian changelog's first entry is not well-formed";
    EXPECT_EQ(debian[1], GARVOK_RELEASED_VERSION);
    EXPECT_EQ(iso_of_debian_date(debian[2], debian[3], debian[4]), changelog_date);

    // The manual pages carry the release's date and the programs' version.
    for (const char* page : {"man/garvok.6.in", "man/garvok-replay.6.in"}) {
        const std::vector<std::string> header = first_match(
            read_source(page), R"(^\.TH [A-Z-]+ 6 ([0-9-]+) "garvok @GARVOK_VERSION@")");
        ASSERT_EQ(header.size(), 2u) << page << " has no .TH line naming the version";
        EXPECT_EQ(header[1], changelog_date) << page;
    }
}

// A release says its bare version and lists nothing unreleased; a tree between releases says
// "+dev" after the release it comes after, and lists its changes under "Unreleased" first.
TEST(ReleaseNotes, TheVersionSaysWhetherThisTreeIsTheRelease) {
    const std::string changelog = read_source("CHANGELOG.md");
    const std::vector<std::string> first_heading = first_match(changelog, R"(\n## ([^\n]*)\n)");
    ASSERT_EQ(first_heading.size(), 2u);
    const std::string version = GARVOK_VERSION;
    if (GARVOK_RELEASE) {
        EXPECT_EQ(version, GARVOK_RELEASED_VERSION);
        EXPECT_TRUE(first_heading[1].starts_with(GARVOK_RELEASED_VERSION " (")) << first_heading[1];
        EXPECT_EQ(changelog.find("## Unreleased"), std::string::npos)
            << "a release has no unreleased changes";
    } else {
        EXPECT_TRUE(std::regex_match(
            version,
            std::regex(std::regex_replace(GARVOK_RELEASED_VERSION, std::regex("\\."), "\\.") +
                       R"(\+dev(\.g[0-9a-f]{12})?)")))
            << version;
        EXPECT_EQ(first_heading[1], "Unreleased");
    }
}

}  // namespace
