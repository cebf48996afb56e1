#pragma once

#include <sys/types.h>

namespace garvok {

// The CPU time of a process's threads so far, in seconds: SDL's audio thread and all the
// others. The process's total comes from its CPU clock (to the nanosecond, the threads that
// have ended included); the audio thread's share from the scheduler's account of each live
// thread in /proc, to the nanosecond too where the kernel keeps it, else to the clock tick.
struct CpuTime {
    double audio = 0.0;
    double other = 0.0;
    double total() const { return audio + other; }
};

CpuTime cpu_time(pid_t pid);

}  // namespace garvok
