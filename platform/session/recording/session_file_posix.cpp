#include "platform/session/recording/session_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>  // __fpurge
#endif

#include <array>
#include <cerrno>
#include <utility>

namespace garvok {

namespace {

// Symbolic links followed at most, as the system does (its ELOOP).
constexpr int kMostLinksFollowed = 40;

// The folder part of a path and the name in it: "a/b/c" is "a/b" and "c", "c" is "." and "c".
std::pair<std::string, std::string> folder_and_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where a file not there yet would be made, by the same steps as opening it with O_CREAT:
// the folder must be there and writable, and a symbolic link that points to nothing yet leads
// to where it points. None, with the system's reason in `error`, when it could not be made.
std::optional<SessionFile::NewFilePlace> place_for_new_file(std::string path, int& error) {
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        if (path.empty() || path.back() == '/') {
            error = path.empty() ? ENOENT : EISDIR;
            return std::nullopt;
        }
        const auto [folder, name] = folder_and_name(path);
        struct stat folder_status {};
        if (stat(folder.c_str(), &folder_status) != 0) {
            error = errno;
            return std::nullopt;
        }
        struct stat status {};
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            std::array<char, PATH_MAX> target{};
            const ssize_t length = readlink(path.c_str(), target.data(), target.size());
            if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
                error = length < 0 ? errno : ENAMETOOLONG;
                return std::nullopt;
            }
            const std::string pointed_to(target.data(), static_cast<std::size_t>(length));
            path = pointed_to.rfind('/', 0) == 0 ? pointed_to : folder + "/" + pointed_to;
            continue;
        }
        if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            error = errno;
            return std::nullopt;
        }
        return SessionFile::NewFilePlace{folder_status.st_dev, folder_status.st_ino, name};
    }
    error = ELOOP;
    return std::nullopt;
}

}  // namespace

int SessionFile::open_existing(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

std::optional<SessionFile::NewFilePlace> SessionFile::new_file_place(const std::string& path,
                                                                     int& error) {
    return place_for_new_file(path, error);
}

bool SessionFile::same_file_as(const SessionFile& other) const {
    if (descriptor_ >= 0 && other.descriptor_ >= 0) {
        struct stat first {};
        struct stat second {};
        return fstat(descriptor_, &first) == 0 && fstat(other.descriptor_, &second) == 0 &&
               first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    if (new_file_ && other.new_file_) {
        return new_file_->folder_device == other.new_file_->folder_device &&
               new_file_->folder_inode == other.new_file_->folder_inode &&
               new_file_->name == other.new_file_->name;
    }
    return false;
}

bool SessionFile::is_file(std::uint64_t device, std::uint64_t inode) const {
    struct stat status {};
    return descriptor_ >= 0 && fstat(descriptor_, &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

void SessionFile::begin() {
    if (failed() || file_ != nullptr || (descriptor_ < 0 && !new_file_)) {
        return;
    }
    if (descriptor_ < 0) {
        descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    }
    struct stat status {};
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0 ||
        (S_ISREG(status.st_mode) && ftruncate(descriptor_, 0) != 0)) {
        fail(errno);
        return;
    }
    file_ = fdopen(descriptor_, "w");
    if (file_ == nullptr) {
        fail(errno);
        return;
    }
    // Written out a line at a time, so that what the file holds ends at a line's end until a
    // write fails, and is cut back to that end then.
    std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
    descriptor_ = -1;  // the stream's now
}

void SessionFile::keep_whole_lines() {
#if __has_include(<stdio_ext.h>)
    __fpurge(file_);
#endif
    const int descriptor = fileno(file_);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= whole_) {
        return;
    }
    // Should even that fail, a reader still plays the whole lines before the cut one.
    const bool cut = ftruncate(descriptor, static_cast<off_t>(whole_)) == 0;
    static_cast<void>(cut);
}

SessionFile::~SessionFile() {
    // A program ending on the way (out of memory) still says that a write had failed.
    if (!held_message_.empty()) {
        say_held_message();
    }
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

}  // namespace garvok
