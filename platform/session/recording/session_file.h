#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace garvok {

// A file the session is written to, under the name the command line gave it. The first write
// that fails says so on standard error, once, and the file is written no more: a full disk
// does not end the game, but the program's status tells of it at the end.
class SessionFile {
public:
    // Finds out whether `path` can be written, saying so if it cannot, and changes nothing yet:
    // a file already there is opened without being emptied, for a new one only its folder is
    // looked at. Until begin() no file is created or emptied, so that a session refused or
    // failing to start leaves every file as it was.
    explicit SessionFile(const std::string& path);
    // A stream already open, written under `name`.
    SessionFile(std::FILE* stream, std::string name);
    ~SessionFile();
    SessionFile(const SessionFile&) = delete;
    SessionFile& operator=(const SessionFile&) = delete;

    // Whether a file was named at all.
    bool named() const { return !name_.empty(); }
    // Whether this and `other` name one file, however their names were spelt: one file where
    // both are there, one name in one folder where neither is yet.
    bool same_file_as(const SessionFile& other) const;
    // Whether this names the file already there with this device and inode (a file being read;
    // on Windows, its volume's serial number and its file index).
    bool is_file(std::uint64_t device, std::uint64_t inode) const;
    // The session begins: the file is created, or emptied if it is a regular file.
    void begin();

    // Where to write; null before begin(), when the file could not be opened, or after a failed
    // write.
    std::FILE* stream() const { return error_ == 0 ? file_ : nullptr; }
    // Writes text, which reaches the file a line at a time; once a write fails, the file is cut
    // back to the end of the last whole line it holds.
    void write(std::string_view text);
    void flush();
    // A write to stream() failed for the system's reason `error`.
    void fail(int error);
    // Writes out what is left and closes the file: whether all the session wrote reached it.
    bool close();
    bool failed() const { return error_ != 0; }
    // While the game's picture is up in the terminal, a line on standard error would be drawn
    // over (and wiped by) it: the line saying that a write failed then waits for
    // say_held_message(), once the terminal is given back.
    void hold_message() { holding_message_ = true; }
    void say_held_message();

    // Where a file not there yet would be made: the folder, told by its device and inode, and
    // the name in it.
    struct NewFilePlace {
        std::uint64_t folder_device = 0;
        std::uint64_t folder_inode = 0;
        std::string name;
    };

private:
    // The system's own way: `path` opened for writing as it is, neither created nor emptied
    // (-1 with errno when it cannot be); and where a file not there yet would be made (none, with
    // the system's reason in `error`, when it could not be).
    static int open_existing(const std::string& path);
    static std::optional<NewFilePlace> new_file_place(const std::string& path, int& error);
    // After a write failed, the system's own way: the stream's unwritten rest is dropped, so
    // that closing it cannot add a piece of a line, and a regular file is cut back to whole_, so
    // that it holds only lines it can be read by (the line cut short is part of what is lost).
    void keep_whole_lines();

    std::string name_;
    int descriptor_ = -1;  // a file already there, opened but not yet the session's
    std::optional<NewFilePlace> new_file_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
    std::int64_t given_ = 0;  // bytes given to the stream since begin()
    std::int64_t whole_ = 0;  // of them, those up to the end of the last whole line
    bool holding_message_ = false;
    std::string held_message_;
};

}  // namespace garvok
