#pragma once

#include <sys/types.h>

namespace garvok {

// The CPU time of a process's threads so far, in seconds, from /proc: SDL's audio thread (which
// wakes for every 10 ms buffer) and all the others.
struct CpuTime {
    double audio = 0.0;
    double other = 0.0;
    double total() const { return audio + other; }
};

CpuTime cpu_time(pid_t pid);

}  // namespace garvok
