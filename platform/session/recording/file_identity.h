#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace garvok {

// Which file a name or an open file is on Windows: the volume's serial number and the file's
// index on it, as the system tells them (the device and inode of other systems).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool regular = false;  // a file on a disk, not a device or a pipe
};

// Of a file open as a C runtime descriptor; of a file or a folder by its UTF-8 name.
std::optional<FileIdentity> identity_of_descriptor(int descriptor);
std::optional<FileIdentity> identity_of_name(const std::string& name);

}  // namespace garvok
