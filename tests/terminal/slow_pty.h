#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace garvok::test {

// A program on a pseudo-terminal of its own whose far end is read at a fixed number of bytes a
// second, as a slow link (a serial line, a slow network) takes them, while the test types keys
// into it. The far end is the terminal: it answers each status request (ESC [ 5 n) it reads with
// ESC [ 0 n, as xterm, tmux or the Linux console do, unless told to stay silent; and it notes
// when each byte came. The program is the leader of a session whose controlling terminal this is;
// its standard error goes to a file. Ended by its id when the test ends first.
class SlowPty {
public:
    using Clock = std::chrono::steady_clock;

    // A terminal of `columns` x `rows` cells whose output is read at `bytes_per_second`; one
    // that never answers a status request, where `silent`.
    SlowPty(int columns, int rows, int bytes_per_second, bool silent = false);
    ~SlowPty();
    SlowPty(const SlowPty&) = delete;
    SlowPty& operator=(const SlowPty&) = delete;

    // Empty once the terminal is open and the program started; else what went wrong.
    const std::string& failure() const { return failure_; }

    // Runs `command` (the program and its arguments) on the terminal, with `environment` changed
    // as in TmuxPane (NAME=VALUE to set, NAME alone to remove).
    void start(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               const std::string& error_file);

    // Types bytes into the terminal, as its keyboard sends them.
    void type(std::string_view bytes);
    // From now on the far end reads all the program writes, as soon as it is written.
    void read_fast() { fast_ = true; }
    // Waits until the far end has read nothing for `quiet`, at most `limit`; whether it did.
    bool wait_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);

    // Waits at most `limit` for the program to end: its exit status (-1 for a signal), or none
    // while it runs on.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

    // What the far end has read so far.
    std::string received() const;
    // When the far end read each byte of received(): one entry a read, the end of what it read.
    struct Read {
        Clock::time_point at;
        std::size_t end;
    };
    std::vector<Read> reads() const;
    // The status requests answered so far.
    int answers() const { return answers_; }
    // The terminal's near end, the program's standard input and output.
    int near_end() const { return near_; }

private:
    void read_far_end();
    void answer_requests();

    int far_ = -1;
    int near_ = -1;
    int bytes_per_second_;
    bool silent_;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string failure_;
    std::atomic<bool> fast_{false};
    std::atomic<bool> stop_{false};
    std::atomic<Clock::rep> last_read_{0};  // when the far end last read a byte
    mutable std::mutex mutex_;
    std::string received_;
    std::vector<Read> reads_;
    std::size_t scanned_ = 0;  // received_ is searched for requests from here on
    std::atomic<int> answers_{0};
    std::thread reader_;
};

}  // namespace garvok::test
