// garvok --terminal in GNU screen with `altscreen off`, a terminal whose game screen is its only
// screen (as the Linux console's is): once the game is over, the shell goes on from the start of
// a clean line below what the game drew, not from where the last update left the cursor.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/replay_runs.h"
#include "tests/terminal/slow_pty.h"

namespace garvok::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kScreen = "/usr/bin/screen";

// A screen session of its own (its sockets in a folder of the test's), in a pseudo-terminal of
// 80 x 25 read as fast as it writes, running `command` in its one window.
class ScreenSession {
public:
    explicit ScreenSession(const std::string& command)
        : dir_(scratch_directory("screen-way-out")),
          sockets_(dir_ / "sockets"),
          name_("garvok-" + std::to_string(getpid())),
          pty_(80, 25, 1 << 20) {
        std::filesystem::create_directories(sockets_);
        chmod(sockets_.c_str(), 0700);
        std::ofstream(dir_ / "screenrc") << "startup_message off\naltscreen off\n"
                                         << "term screen-256color\ndefutf8 on\n";
        pty_.read_fast();
        std::vector<std::string> environment = {"TERM=xterm-256color",
                                                "SCREENDIR=" + sockets_.string(),
                                                "SDL_AUDIODRIVER=dummy",
                                                "COLORTERM",
                                                "NO_COLOR",
                                                "SSH_CONNECTION",
                                                "SSH_TTY",
                                                "STY",
                                                "TMUX"};
#ifdef GARVOK_KEEP_LIBRARIES_LOADED
        environment.push_back("LD_PRELOAD=" GARVOK_KEEP_LIBRARIES_LOADED);
#endif
        pty_.start({kScreen, "-U", "-c", (dir_ / "screenrc").string(), "-S", name_, "/bin/sh", "-c",
                    command},
                   environment, (dir_ / "stderr.txt").string());
    }
    ~ScreenSession() {
        run({"-X", "quit"});
        pty_.wait_for_exit(5s);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const SlowPty& pty() const {
        return pty_;
    }
    const std::filesystem::path& dir() const {
        return dir_;
    }

    // Types `bytes` into the window, as its keyboard would.
    void type(const std::string& bytes) {
        run({"-p", "0", "-X", "stuff", bytes});
    }

    // The window's text, a line a row, as screen's hardcopy writes it; empty if none yet.
    std::vector<std::string> rows() {
        const std::filesystem::path copy = dir_ / "hardcopy.txt";
        std::filesystem::remove(copy);
        run({"-p", "0", "-X", "hardcopy", copy.string()});
        std::vector<std::string> lines;
        std::istringstream text(read_file(copy));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Waits at most `limit` for the window's text to meet `holds`; the text then, or none.
    template <typename Holds>
    std::optional<std::vector<std::string>> wait_for(Holds holds, std::chrono::seconds limit) {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            std::vector<std::string> now = rows();
            if (holds(now)) {
                return now;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

private:
    // screen itself, on this session, to its end.
    void run(const std::vector<std::string>& arguments) const {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("SCREENDIR", sockets_.c_str(), 1);
            std::vector<std::string> words = {kScreen, "-S", name_};
            words.insert(words.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            execv(kScreen, argv.data());
            _exit(127);
        }
        if (pid > 0) {
            waitpid(pid, nullptr, 0);
        }
    }

    std::filesystem::path dir_;
    std::filesystem::path sockets_;
    std::string name_;
    SlowPty pty_;
};

bool blank(const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
}

// The rows that hold something.
int rows_drawn(const std::vector<std::string>& rows) {
    int drawn = 0;
    for (const std::string& row : rows) {
        drawn += blank(row) ? 0 : 1;
    }
    return drawn;
}

TEST(TerminalWithoutAlternateScreen, TheShellGoesOnBelowWhatTheGameDrew) {
    if (access(kScreen, X_OK) != 0) {
        GTEST_SKIP() << "GNU screen is not installed (scripts/packages/test)";
    }
    ScreenSession session(std::string(GARVOK_EXECUTABLE) +
                          " --terminal --mute; printf AFTER; sleep 60");
    ASSERT_EQ(session.pty().failure(), "");
    // The title, drawn in the window's only screen; the match; the verdict; and a key to end.
    std::optional<std::vector<std::string>> shown =
        session.wait_for([](const auto& rows) { return rows_drawn(rows) > 10; }, 20s);
    ASSERT_TRUE(shown) << "the title is never shown";
    for (const std::string& key : {std::string(" "), std::string("\x1b")}) {
        const std::vector<std::string> before = *shown;
        session.type(key);
        shown = session.wait_for([&](const auto& rows) { return rows != before; }, 10s);
        ASSERT_TRUE(shown) << "nothing changed after the key";
        std::this_thread::sleep_for(300ms);  // beyond a lone ESC's wait, before the next key
        shown = session.rows();
    }
    const std::vector<std::string> verdict = *shown;
    // What the shell writes next, AFTER: wrapped at the last column, it ends a row in FTER.
    const auto has_after = [](const std::string& row) {
        return row.find("FTER") != std::string::npos;
    };
    session.type("x");
    shown = session.wait_for(
        [&](const auto& rows) { return std::any_of(rows.begin(), rows.end(), has_after); }, 10s);
    ASSERT_TRUE(shown) << "the shell never went on";
    const std::vector<std::string>& rows = *shown;
    const auto after = std::find_if(rows.begin(), rows.end(), has_after);
    std::string line = *after;
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, "AFTER") << "the shell goes on at the start of a clean line; the rows:\n"
                             << testing::PrintToString(rows);
    // Below what the game drew: its picture is still there above, moved up a row.
    const auto row = after - rows.begin();
    EXPECT_GE(rows_drawn(std::vector<std::string>(rows.begin(), after)), rows_drawn(verdict) - 1)
        << "row " << row;
    EXPECT_EQ(read_file(session.dir() / "stderr.txt"), "");
}

}  // namespace
}  // namespace garvok::test
