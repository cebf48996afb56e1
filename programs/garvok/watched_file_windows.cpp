#include <io.h>

#include <cstdio>
#include <optional>

#include "platform/session/recording/file_identity.h"
#include "programs/garvok/watched_script.h"

namespace garvok {

bool is_watched_file(const SessionFile& file, const std::string& watch_path) {
    const std::optional<FileIdentity> found =
        watch_path == "-" ? identity_of_descriptor(_fileno(stdin)) : identity_of_name(watch_path);
    // Only a file on a disk is emptied by writing it (NUL read and written is no harm).
    return found && found->regular && file.is_file(found->volume, found->index);
}

}  // namespace garvok
