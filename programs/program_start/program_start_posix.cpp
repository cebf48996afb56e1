#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

#include "programs/program_start/program_start.h"

namespace garvok {

namespace {

// Under an address-space limit (`ulimit -v`) that the program runs out of, the stack cannot grow
// either: unwinding the out-of-memory exception, which reaches deeper than the program had been
// (the dynamic linker resolving the unwinder's own calls), would then end in a segmentation fault
// instead of the one line. The stack is grown by this much at the start, once: its pages stay
// the program's, so saying "out of memory" never needs new ones.
constexpr std::size_t kStackGrownAtStart = 256 * 1024;
constexpr std::size_t kPageSize = 4096;

// Touches a page of the stack at a time; what it reads back only keeps the writes from being
// left out.
[[gnu::noinline]] char grow_stack_at_start() {
    volatile char stack[kStackGrownAtStart];
    for (std::size_t offset = 0; offset < kStackGrownAtStart; offset += kPageSize) {
        stack[offset] = 0;
    }
    return stack[0];
}

}  // namespace

ProgramArguments start_program(const char*, int argc, char** argv) {
    static_cast<void>(grow_stack_at_start());
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return ProgramArguments(std::vector<std::string>(argv, argv + argc));
}

int end_program(int status) {
    return status;
}

bool standard_output_open() {
    return fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

}  // namespace garvok
