#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/machine/base/wide_text.h"
#include "platform/session/recording/file_identity.h"
#include "platform/session/recording/session_file.h"

namespace garvok {

namespace {

// The folder part of a path and the name in it, either slash separating them: "a\b\c" is
// "a\b" and "c", "C:\c" is "C:\" and "c", "c" is "." and "c".
std::pair<std::string, std::string> folder_and_name(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        const std::size_t drive = path.find(':');
        return drive == std::string::npos
                   ? std::pair<std::string, std::string>{".", path}
                   : std::pair{path.substr(0, drive + 1), path.substr(drive + 1)};
    }
    const bool at_root = slash == 0 || (slash == 2 && path[1] == ':');
    return {path.substr(0, at_root ? slash + 1 : slash), path.substr(slash + 1)};
}

std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &information) == 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.volume = information.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{information.nFileIndexHigh} << 32U) | information.nFileIndexLow;
    identity.regular = GetFileType(handle) == FILE_TYPE_DISK &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return identity;
}

// Where a file not there yet would be made: its folder must be there. None, with the reason in
// `error`, when it could not be made.
std::optional<SessionFile::NewFilePlace> place_for_new_file(const std::string& path, int& error) {
    if (path.empty() || path.back() == '/' || path.back() == '\\') {
        error = path.empty() ? ENOENT : EISDIR;
        return std::nullopt;
    }
    const auto [folder, name] = folder_and_name(path);
    const std::optional<std::wstring> wide_folder = wide_text(folder);
    if (!wide_folder) {
        error = EILSEQ;
        return std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(wide_folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = ENOENT;
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = ENOTDIR;
        return std::nullopt;
    }
    const std::optional<FileIdentity> identity = identity_of_name(folder);
    if (!identity) {
        error = EACCES;
        return std::nullopt;
    }
    return SessionFile::NewFilePlace{identity->volume, identity->index, name};
}

int open_for_writing(const std::string& path, int flags) {
    const std::optional<std::wstring> wide_path = wide_text(path);
    if (!wide_path) {
        errno = EILSEQ;
        return -1;
    }
    return _wopen(wide_path->c_str(), flags | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

// Names differ in case only on Windows' own terms: the same name, as the file system sees it.
bool same_name(const std::string& first, const std::string& second) {
    const std::optional<std::wstring> a = wide_text(first);
    const std::optional<std::wstring> b = wide_text(second);
    return a && b &&
           CompareStringOrdinal(a->c_str(), static_cast<int>(a->size()), b->c_str(),
                                static_cast<int>(b->size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::optional<FileIdentity> identity_of_descriptor(int descriptor) {
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)));
}

std::optional<FileIdentity> identity_of_name(const std::string& name) {
    const std::optional<std::wstring> wide_name = wide_text(name);
    if (!wide_name) {
        return std::nullopt;
    }
    // Backup semantics open folders as well as files; nothing is read or written.
    HANDLE handle =
        CreateFileW(wide_name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileIdentity> identity = identity_of_handle(handle);
    CloseHandle(handle);
    return identity;
}

int SessionFile::open_existing(const std::string& path) {
    return open_for_writing(path, 0);
}

std::optional<SessionFile::NewFilePlace> SessionFile::new_file_place(const std::string& path,
                                                                     int& error) {
    return place_for_new_file(path, error);
}

bool SessionFile::same_file_as(const SessionFile& other) const {
    if (descriptor_ >= 0 && other.descriptor_ >= 0) {
        const std::optional<FileIdentity> first = identity_of_descriptor(descriptor_);
        const std::optional<FileIdentity> second = identity_of_descriptor(other.descriptor_);
        return first && second && first->volume == second->volume && first->index == second->index;
    }
    if (new_file_ && other.new_file_) {
        return new_file_->folder_device == other.new_file_->folder_device &&
               new_file_->folder_inode == other.new_file_->folder_inode &&
               same_name(new_file_->name, other.new_file_->name);
    }
    return false;
}

bool SessionFile::is_file(std::uint64_t device, std::uint64_t inode) const {
    const std::optional<FileIdentity> identity =
        descriptor_ >= 0 ? identity_of_descriptor(descriptor_) : std::nullopt;
    return identity && identity->volume == device && identity->index == inode;
}

void SessionFile::begin() {
    if (failed() || file_ != nullptr || (descriptor_ < 0 && !new_file_)) {
        return;
    }
    if (descriptor_ < 0) {
        descriptor_ = open_for_writing(name_, _O_CREAT);
    }
    if (descriptor_ < 0) {
        fail(errno);
        return;
    }
    const std::optional<FileIdentity> identity = identity_of_descriptor(descriptor_);
    if (identity && identity->regular && _chsize(descriptor_, 0) != 0) {
        fail(errno);
        return;
    }
    file_ = _fdopen(descriptor_, "wb");
    if (file_ == nullptr) {
        fail(errno);
        return;
    }
    // Windows' C library has no line buffering: unbuffered, each line the session writes goes
    // to the file whole in one write, and none waits in the stream when a write fails.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    descriptor_ = -1;  // the stream's now
}

void SessionFile::keep_whole_lines() {
    const int descriptor = _fileno(file_);
    const std::optional<FileIdentity> identity =
        descriptor >= 0 ? identity_of_descriptor(descriptor) : std::nullopt;
    if (!identity || !identity->regular || _filelengthi64(descriptor) <= whole_) {
        return;
    }
    // Should even that fail, a reader still plays the whole lines before the cut one.
    const bool cut = _chsize_s(descriptor, whole_) == 0;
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
        _close(descriptor_);
    }
}

}  // namespace garvok
