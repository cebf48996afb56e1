#include "platform/hosts/terminal/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "platform/hosts/terminal/terminal_session.h"

namespace garvok {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

TEST(TerminalOutput, AUnitEndsAfterItsSequenceOrCharacter) {
    // 'a', ESC [ 1 2 ; 3 H, 'b', an upper half block (3 bytes), ESC [ 0 m.
    const std::string_view bytes = "a\x1b[12;3Hb\xe2\x96\x80\x1b[0m";
    struct Case {
        std::size_t at;
        std::size_t end;
    };
    const Case cases[] = {{0, 0},   {1, 1},   {2, 8},   {5, 8},   {8, 8},   {9, 9},
                          {10, 12}, {11, 12}, {12, 12}, {13, 16}, {16, 16}, {40, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(end_of_unit_at(bytes, c.at), c.end) << "at " << c.at;
    }
}

// A title (ESC ] 2 ; text, ended by BEL or by ESC \) is one unit: an update given up within it
// still ends it, so that what follows is not taken for the title's text.
TEST(TerminalOutput, ATitleIsOneUnitToItsEnd) {
    // ESC [ 2 2 ; 2 t, ESC ] 2 ; W a t c h BEL, 'x', ESC ] 2 ; a b ESC \.
    const std::string_view bytes = "\x1b[22;2t\x1b]2;Watch\ax\x1b]2;ab\x1b\\";
    struct Case {
        std::size_t at;
        std::size_t end;
    };
    const Case cases[] = {{0, 0},   {3, 7},   {7, 7},   {8, 17},  {12, 17},
                          {17, 17}, {18, 18}, {19, 26}, {24, 26}, {26, 26}};
    for (const Case& c : cases) {
        EXPECT_EQ(end_of_unit_at(bytes, c.at), c.end) << "at " << c.at;
    }
}

// A pseudo-terminal whose far end the test reads when it likes, in raw mode as a game has it.
struct Pty {
    Pty() {
        EXPECT_EQ(openpty(&far, &near, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(near, &raw);
        cfmakeraw(&raw);
        tcsetattr(near, TCSANOW, &raw);
        fcntl(far, F_SETFL, fcntl(far, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close(far);
        close(near);
    }
    // Bytes written to the near end one at a time until it takes no more: a terminal whose link
    // has room for not one byte more. The kernel moves what a pty holds on to the far end's
    // line discipline a little later, which makes room again (later still on a busy machine);
    // so it is full once a pause has made no room.
    void fill_to_the_last_byte() {
        const int writer = open(ttyname(near), O_WRONLY | O_NONBLOCK | O_NOCTTY);
        ASSERT_GE(writer, 0);
        for (int round = 0; round < 100; ++round) {
            int taken = 0;
            while (write(writer, "x", 1) == 1) {
                ++taken;
            }
            if (taken == 0 && round > 0) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        close(writer);
    }
    // Everything the far end can read now, once nothing more comes for `quiet`.
    std::string read_all(std::chrono::milliseconds quiet = 200ms) {
        std::string read;
        std::array<char, 4096> buffer{};
        for (;;) {
            pollfd readable{far, POLLIN, 0};
            if (poll(&readable, 1, static_cast<int>(quiet.count())) <= 0) {
                return read;
            }
            const ssize_t count = ::read(far, buffer.data(), buffer.size());
            if (count <= 0) {
                return read;
            }
            read.append(buffer.data(), static_cast<std::size_t>(count));
        }
    }
    int far = -1;
    int near = -1;
};

// An update of cells as the picture writes them: colours, a half block, a move now and then.
std::string large_update() {
    std::string update;
    for (int row = 1; update.size() < 200'000; row = row % 100 + 1) {
        update += "\x1b[" + std::to_string(row) + ";1H";
        for (int cell = 0; cell < 40; ++cell) {
            update += "\x1b[38;5;" + std::to_string(16 + cell) + ";48;5;240m\xe2\x96\x80";
        }
    }
    return update;
}

// Runs `work` on a thread of its own; whether it returned within `limit`. One that does not is
// left behind, blocked, and ends with the test program.
bool returns_within(std::chrono::milliseconds limit, std::function<void()> work) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([done, work = std::move(work)] {
        work();
        *done = true;
    }).detach();
    const Clock::time_point give_up = Clock::now() + limit;
    while (!*done && Clock::now() < give_up) {
        std::this_thread::sleep_for(1ms);
    }
    return *done;
}

TEST(TerminalOutput, AnUpdateTheTerminalHasNoRoomForWaitsForRoomWithoutHoldingTheSender) {
    Pty pty;
    TerminalOutput output(pty.near);
    const std::string update = large_update();
    output.reserve(update.size());
    ASSERT_TRUE(returns_within(2s, [&] { output.send(update); })) << "send waited for the terminal";
    EXPECT_TRUE(output.sending());
    EXPECT_TRUE(output.waiting_for_room());
    // Until told of room, it does not try again; then the rest goes out as the far end reads.
    std::string read;
    while (output.sending()) {
        read += pty.read_all(20ms);
        output.send_more();
        output.room_reported();
        output.send_more();
    }
    read += pty.read_all();
    EXPECT_TRUE(read == update) << read.size() << " bytes read of " << update.size();
    EXPECT_FALSE(output.gone());
    // The terminal's shared open file stays blocking.
    EXPECT_EQ(fcntl(pty.near, F_GETFL) & O_NONBLOCK, 0);
}

// Writes on until the terminal takes no more: a write it takes in part may still leave room.
void fill(TerminalOutput& output) {
    for (int i = 0; i < 100 && output.sending(); ++i) {
        output.room_reported();
        output.send_more();
    }
}

// What the far end read before the way back, once it has read everything.
std::string before_the_way_back(const std::string& read) {
    EXPECT_TRUE(read.starts_with(kEnter));
    EXPECT_TRUE(read.ends_with(kLeave));
    if (read.size() < kEnter.size() + kLeave.size()) {
        return {};
    }
    return read.substr(kEnter.size(), read.size() - kEnter.size() - kLeave.size());
}

TEST(TerminalSession, GivenBackTheTerminalReadsWholeSequencesAndTheWayBackWhole) {
    const std::string update = large_update();
    struct Case {
        const char* name;
        bool room_made;  // the far end reads what it can before the terminal is given back
    };
    for (const Case c : {Case{"the rest of the update given up", true},
                         Case{"a link too slow for the way back", false}}) {
        SCOPED_TRACE(c.name);
        Pty pty;
        termios before{};
        tcgetattr(pty.near, &before);
        std::string read;
        {
            TerminalSession session(pty.near, pty.near);
            session.updates().reserve(update.size());
            session.updates().send(update);
            fill(session.updates());
            ASSERT_TRUE(session.updates().sending());
            if (c.room_made) {
                read = pty.read_all();
            } else {
                pty.fill_to_the_last_byte();
            }
            const Clock::time_point start = Clock::now();
            session.give_back();
            EXPECT_LT(Clock::now() - start, 1s) << "the way back waited for the link";
        }
        read += pty.read_all();
        const std::string sent = before_the_way_back(read);
        if (c.room_made) {
            // A part of the update, up to the end of a sequence or character.
            ASSERT_LT(sent.size(), update.size());
            EXPECT_TRUE(update.starts_with(sent));
            EXPECT_EQ(end_of_unit_at(update, sent.size()), sent.size());
        } else {
            // What was queued is thrown away, and a CAN ends the sequence it may have cut.
            EXPECT_TRUE(sent.ends_with('\x18'));
            EXPECT_TRUE(update.starts_with(sent.substr(0, sent.size() - 1)));
        }
        termios after{};
        tcgetattr(pty.near, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
    }
}

TEST(TerminalSession, AnUpdateThatIsOutIsFollowedByTheWayBackAlone) {
    Pty pty;
    {
        TerminalSession session(pty.near, pty.near);
        session.updates().send("\x1b[1;1H\x1b[0mgarvok");
        EXPECT_FALSE(session.updates().sending());
    }
    EXPECT_EQ(before_the_way_back(pty.read_all()), "\x1b[1;1H\x1b[0mgarvok");
}

}  // namespace
}  // namespace garvok
