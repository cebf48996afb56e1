#include "bench/sdl/process_cpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace garvok {

namespace {

struct Stat {
    std::string name;
    double seconds = 0.0;  // user and system time
};

// One /proc stat file: the thread's (or process's) name and its CPU time so far.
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

}  // namespace

CpuTime cpu_time(pid_t pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    // The process's own stat counts the threads that have ended too.
    const double all = read_stat(process / "stat").seconds;
    CpuTime time;
    std::error_code error;
    for (const std::filesystem::directory_entry& task :
         std::filesystem::directory_iterator(process / "task", error)) {
        const Stat thread = read_stat(task.path() / "stat");
        if (thread.name.rfind("SDLAudio", 0) == 0) {
            time.audio += thread.seconds;
        }
    }
    time.other = all - time.audio;
    return time;
}

}  // namespace garvok
