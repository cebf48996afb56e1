#pragma once

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace garvok {

// The command line as the programs read it: UTF-8 strings, with argv's shape.
class ProgramArguments {
public:
    explicit ProgramArguments(std::vector<std::string> arguments);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int count() const { return static_cast<int>(arguments_.size()); }
    // argv: count() strings and a null pointer.
    char** values() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
};

// What every program does first, the system's own way (one file per system), and its command
// line in UTF-8. POSIX systems: a pipe whose reader has left (SIGPIPE) and a file grown past the
// size limit (SIGXFSZ, `ulimit -f`) are output that cannot be written (EPIPE, EFBIG: said in
// the program's own words, which it survives) instead of a signal that ends the program without
// a word; the arguments are argv as it is. Windows: the arguments come from the system's UTF-16
// command line; a program started from a console (as a window program it has none of its own)
// writes to that console; standard input and output carry their bytes unchanged (no CR added), so
// that a log or a script is the same file as on Linux; started with no console at all (from
// Explorer), what it says on standard error is kept for end_program().
ProgramArguments start_program(const char* program_name, int argc, char** argv);

// The program ends with `status`, which this returns. On Windows, a program started with no
// console that fails (status not 0) shows what it said on standard error in a message box.
int end_program(int status);

// Whether the program was given a standard output at all.
bool standard_output_open();

// The status of a program that could not go on (the same as a failing platform's).
inline constexpr int kOutOfMemoryStatus = 1;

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
