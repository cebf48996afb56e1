#include "platform/recording/session_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>  // __fpurge
#endif

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/base/shown_text.h"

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
    // For "/c" the folder is "/"; cutting before the slash would leave it empty.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where a file not there yet would be made, by the same steps as opening it with O_CREAT:
// the folder must be there and writable, and a symbolic link that points to nothing yet leads
// to where it points. None, with the system's reason in `error`, when it could not be made.
std::optional<SessionFile::NewFilePlace> place_for_new_file(std::string path, int& error) {
    // Each turn looks at one path and follows at most one link, so the path given and 40 links
    // after it are tried before ELOOP.
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        if (path.empty() || path.back() == '/') {
            error = path.empty() ? ENOENT : EISDIR;
            return std::nullopt;
        }
        const auto [folder, name] = folder_and_name(path);
        struct stat folder_status {};
        // stat() follows links in the folder part, so two spellings of one folder give the same
        // device and inode.
        if (stat(folder.c_str(), &folder_status) != 0) {
            error = errno;
            return std::nullopt;
        }
        struct stat status {};
        // lstat() sees the link itself, where stat() would fail on one that points to nothing. If
        // nothing has this name, the path is final and only the folder's permissions remain to be
        // checked.
        if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            std::array<char, PATH_MAX> target{};
            const ssize_t length = readlink(path.c_str(), target.data(), target.size());
            // readlink() cuts a long target without an error and adds no terminator, so a
            // completely filled buffer counts as too long.
            if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
                error = length < 0 ? errno : ENAMETOOLONG;
                return std::nullopt;
            }
            const std::string pointed_to(target.data(), static_cast<std::size_t>(length));
            // A relative target counts from the link's own folder: "logs/a" pointing to "b"
            // becomes "logs/b", while "/tmp/b" replaces the whole path.
            path = pointed_to.rfind('/', 0) == 0 ? pointed_to : folder + "/" + pointed_to;
            continue;
        }
        // Making an entry needs both write and search permission on the folder. AT_EACCESS asks
        // for the effective user, as open() does, not the real one.
        if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            error = errno;
            return std::nullopt;
        }
        return SessionFile::NewFilePlace{folder_status.st_dev, folder_status.st_ino, name};
    }
    error = ELOOP;
    return std::nullopt;
}

// After a write failed: a regular file is cut back to `whole`, the end of the last whole line it
// was given, so that it holds only lines it can be read by (the line cut short is part of what
// is lost), and the stream's unwritten rest is dropped, so that closing it cannot add a piece of
// a line again.
void keep_whole_lines(std::FILE* stream, off_t whole) {
#if __has_include(<stdio_ext.h>)
    __fpurge(stream);
#endif
    const int descriptor = fileno(stream);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size <= whole) {
        return;
    }
    // Should even that fail, a reader still plays the whole lines before the cut one.
    const bool cut = ftruncate(descriptor, whole) == 0;
    static_cast<void>(cut);
}

}  // namespace

SessionFile::SessionFile(const std::string& path) : name_(path) {
    if (path.empty()) {
        return;
    }
    // Opened without creating or truncating it: the session makes the file its own in begin().
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor_ >= 0) {
        return;
    }
    if (errno != ENOENT) {
        fail(errno);
        return;
    }
    int error = 0;
    new_file_ = place_for_new_file(path, error);
    if (!new_file_) {
        fail(error);
    }
}

SessionFile::SessionFile(std::FILE* stream, std::string name)
    : name_(std::move(name)), file_(stream) {}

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
    // One file is there and the other is not, or at least one has neither a descriptor nor a
    // place, as with an unnamed file or one given as a stream.
    return false;
}

// Answers from the descriptor, so it is false once begin() has given that to the stream.
bool SessionFile::is_file(dev_t device, ino_t inode) const {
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

SessionFile::~SessionFile() {
    // A program ending on the way (out of memory) still says that a write had failed.
    if (!held_message_.empty()) {
        std::fputs(held_message_.c_str(), stderr);
    }
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void SessionFile::write(std::string_view text) {
    if (stream() == nullptr) {
        return;
    }
    // A line's write that fails may still count as given to the stream: its error flag tells.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::ferror(file_)) {
        fail(errno);
        return;
    }
    if (const std::size_t end = text.rfind('\n'); end != std::string_view::npos) {
        whole_ = given_ + static_cast<off_t>(end) + 1;
    }
    given_ += static_cast<off_t>(text.size());
}

void SessionFile::flush() {
    if (stream() != nullptr && std::fflush(file_) != 0) {
        fail(errno);
    }
}

void SessionFile::fail(int error) {
    if (error_ != 0) {
        return;
    }
    error_ = error != 0 ? error : EIO;
    if (file_ != nullptr) {
        keep_whole_lines(file_, whole_);
    }
    std::string message = "garvok: cannot write '" + shown_text(name_) +
                          "': " + shown_reason(std::strerror(error_)) + "\n";
    if (holding_message_) {
        held_message_ = std::move(message);
    } else {
        std::fputs(message.c_str(), stderr);
    }
}

void SessionFile::say_held_message() {
    holding_message_ = false;
    std::fputs(held_message_.c_str(), stderr);
    held_message_.clear();
}

bool SessionFile::close() {
    flush();
    if (file_ != nullptr) {
        // Closed before a failure is said: there is nothing left to cut back then.
        std::FILE* const file = std::exchange(file_, nullptr);
        const bool all_written = std::ferror(file) == 0;
        errno = 0;
        if (std::fclose(file) != 0 || !all_written) {
            fail(errno);
        }
    }
    return !failed();
}

}  // namespace garvok
