#pragma once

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
// line in UTF-8. POSIX systems: a pipe whose reader has left is output that cannot be written
// (EPIPE, said in one line) instead of a signal that ends the program without a word; the
// arguments are argv as it is. Windows: the arguments come from the system's UTF-16 command
// line; a program started from a console (as a window program it has none of its own) writes
// to that console; standard input and output carry their bytes unchanged (no CR added), so that
// a log or a script is the same file as on Linux; started with no console at all (from
// Explorer), what it says on standard error is kept for end_program().
ProgramArguments start_program(const char* program_name, int argc, char** argv);

// The program ends with `status`, which this returns. On Windows, a program started with no
// console that fails (status not 0) shows what it said on standard error in a message box.
int end_program(int status);

// Whether the program was given a standard output at all.
bool standard_output_open();

}  // namespace garvok
