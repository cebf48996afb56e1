#include <sys/stat.h>
#include <unistd.h>

#include "programs/garvok/watched_script.h"

namespace garvok {

bool is_watched_file(const SessionFile& file, const std::string& watch_path) {
    struct stat status {};
    const int found =
        watch_path == "-" ? fstat(STDIN_FILENO, &status) : stat(watch_path.c_str(), &status);
    // Only a regular file is emptied by writing it (/dev/null read and written is no harm).
    return found == 0 && S_ISREG(status.st_mode) && file.is_file(status.st_dev, status.st_ino);
}

}  // namespace garvok
