#pragma once

// What every program does with its process before and after its own work, kept in one place:
// the signals that would end it without a word are turned into failed writes, and running out
// of memory anywhere is said in one line.

#include <csignal>
#include <cstdio>
#include <new>

namespace garvok {

// The status of a program that could not go on (the same as a failing platform's).
inline constexpr int kOutOfMemoryStatus = 1;

// Set first in every main. A reader that leaves (SIGPIPE) and a file grown past the size limit
// (SIGXFSZ, `ulimit -f`) end the program without a word by default; ignored, each is a write
// that fails with EPIPE or EFBIG, which the program says in its own words and survives.
inline void set_up_process() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// Runs a program's body (the page's is not: Emscripten's abort is how the page learns that its
// program failed, and says so in place of the picture). Out of memory anywhere in it
// (std::bad_alloc) unwinds the whole body first, so the terminal is given back and every file
// written out and closed, and is then said in one line, `PROGRAM: out of memory, ...`, with
// kOutOfMemoryStatus; nothing is allocated to say it.
template <typename Body>
int run_program(const char* program, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory, the program cannot go on\n", program);
        return kOutOfMemoryStatus;
    }
}

}  // namespace garvok
