/*
 * Lays an argv-shaped pointer array over argument strings the object owns.
 */
#include "programs/program_start/program_start.h"

#include <utility>

namespace garvok {

ProgramArguments::ProgramArguments(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {
    // By reference: a pointer into a loop copy would dangle after its turn.
    for (std::string& argument : arguments_) {
        pointers_.push_back(argument.data());
    }
    pointers_.push_back(nullptr);
}

}  // namespace garvok
