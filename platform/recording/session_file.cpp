#include "platform/recording/session_file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/shown_text.h"

namespace garvok {

SessionFile::SessionFile(std::FILE* stream, std::string name)
    : name_(std::move(name)), file_(stream) {}

void SessionFile::write(std::string_view text) {
    if (stream() != nullptr && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        fail(errno);
    }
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
        const bool all_written = std::ferror(file_) == 0;
        errno = 0;
        if (std::fclose(file_) != 0 || !all_written) {
            fail(errno);
        }
        file_ = nullptr;
    }
    return !failed();
}

}  // namespace garvok
