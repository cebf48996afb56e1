#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "programs/program_start/program_start.h"

namespace garvok {

ProgramArguments start_program(const char*, int argc, char** argv) {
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
