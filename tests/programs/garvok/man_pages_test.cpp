// The man pages in step with the programs: the options each program's --help lists are the
// options its man page's OPTIONS section describes, no more and no fewer. And each --help fits an
// 80-column terminal without wrapping.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace garvok {

namespace {

std::string output_of(const std::string& command) {
    std::string text;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return text;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        text.append(buffer, n);
    }
    return text;
}

std::set<std::string> options_in(const std::string& text, const std::regex& option) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
        found.insert((*it)[1].str());
    }
    return found;
}

// The options of --help: the names at the start of its option lines ("  -h, --help  show...").
std::set<std::string> help_options(const std::string& program) {
    std::istringstream help(output_of("'" + program + "' --help"));
    std::string names;
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("  -", 0) == 0) {
            names += line.substr(0, line.find("  ", 2)) + "\n";
        }
    }
    return options_in(names, std::regex(R"((--?[A-Za-z][A-Za-z-]*))"));
}

// The options of the man page: the tags of its OPTIONS section (".BR \-h ", " \-\-help").
std::set<std::string> man_page_options(const std::string& page) {
    std::ifstream in(page);
    std::string tags;
    bool in_options = false;
    bool tag_next = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".SH", 0) == 0) {
            in_options = line == ".SH OPTIONS";
        } else if (in_options && tag_next) {
            tags += line + "\n";
        }
        tag_next = in_options && line == ".TP";
    }
    std::set<std::string> found;
    for (const std::string& option :
         options_in(tags, std::regex(R"(((?:\\-){1,2}[A-Za-z][A-Za-z-]*))"))) {
        found.insert(std::regex_replace(option, std::regex(R"(\\-)"), "-"));
    }
    return found;
}

TEST(ManPages, ListExactlyTheOptionsThatEachProgramsHelpLists) {
    struct Page {
        std::string program;
        std::string page;
    };
    for (const Page& p : {Page{GARVOK_EXECUTABLE, GARVOK_MAN_FOLDER "/garvok.6.in"},
                          Page{GARVOK_REPLAY, GARVOK_MAN_FOLDER "/garvok-replay.6.in"}}) {
        SCOPED_TRACE(p.page);
        const std::set<std::string> help = help_options(p.program);
        EXPECT_TRUE(help.contains("--help") && help.contains("--version"));
        EXPECT_EQ(man_page_options(p.page), help);
    }
}

// 79 columns at most: a terminal of 80 wraps a line that fills its last column on some emulators.
TEST(ManPages, EachProgramsHelpFitsAnEightyColumnTerminal) {
    for (const std::string program : {GARVOK_EXECUTABLE, GARVOK_REPLAY}) {
        std::istringstream help(output_of("'" + program + "' --help"));
        int lines = 0;
        for (std::string line; std::getline(help, line); ++lines) {
            EXPECT_LE(line.size(), 79u) << program << ": " << line;
        }
        EXPECT_GT(lines, 5) << program;
    }
}

}  // namespace

}  // namespace garvok
