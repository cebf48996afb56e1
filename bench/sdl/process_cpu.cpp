#include "bench/sdl/process_cpu.h"

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace garvok {

namespace {

struct Stat {
    std::string name;
    double seconds = 0.0;  // user and system time
};

// One /proc stat file: the thread's (or process's) name and its CPU time so far, in clock ticks.
Stat read_stat(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > text.size()) {
        return {};
    }
    // Fields after the name: utime and stime are the 12th and 13th of them.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks += std::stoll(field);
        }
    }
    return {text.substr(open + 1, close - open - 1),
            static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK))};
}

// The thread's time on the processor from its sched file (se.sum_exec_runtime, in
// milliseconds); none where the kernel does not keep it.
std::optional<double> read_runtime(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("se.sum_exec_runtime", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                return std::nullopt;
            }
            const double milliseconds = std::stod(line.substr(colon + 1));
            return milliseconds > 0.0 ? std::optional<double>(milliseconds / 1000.0) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<double> process_clock(pid_t pid) {
    clockid_t clock{};
    timespec time{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &time) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

}  // namespace

CpuTime cpu_time(pid_t pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    const double all = process_clock(pid).value_or(read_stat(process / "stat").seconds);
    CpuTime time;
    std::error_code error;
    for (const std::filesystem::directory_entry& task :
         std::filesystem::directory_iterator(process / "task", error)) {
        const Stat thread = read_stat(task.path() / "stat");
        if (thread.name.rfind("SDLAudio", 0) == 0) {
            time.audio += read_runtime(task.path() / "sched").value_or(thread.seconds);
        }
    }
    time.other = all - time.audio;
    return time;
}

}  // namespace garvok
