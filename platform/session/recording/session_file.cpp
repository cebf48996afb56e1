#include "platform/session/recording/session_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/machine/base/shown_text.h"

namespace garvok {

SessionFile::SessionFile(const std::string& path) : name_(path) {
    if (path.empty()) {
        return;
    }
    // Opened without creating or truncating it: the session makes the file its own in begin().
    descriptor_ = open_existing(path);
    if (descriptor_ >= 0) {
        return;
    }
    if (errno != ENOENT) {
        fail(errno);
        return;
    }
    int error = 0;
    new_file_ = new_file_place(path, error);
    if (!new_file_) {
        fail(error);
    }
}

SessionFile::SessionFile(std::FILE* stream, std::string name)
    : name_(std::move(name)), file_(stream) {}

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
        whole_ = given_ + static_cast<std::int64_t>(end) + 1;
    }
    given_ += static_cast<std::int64_t>(text.size());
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
        keep_whole_lines();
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
