#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace garvok {

// The update on its way to the terminal: written as fast as the terminal takes it, never waiting
// for it, so that a slow link (a serial line, a slow network) holds neither the game's time nor
// its keys. One update at a time: the next is made once this one is out, from the picture as it
// is then, so that a slow link drops updates rather than falls behind with them.
//
// It writes through a descriptor of its own for the terminal, opened non-blocking, so that the
// terminal's open file, which the shell shares, keeps its flags. Where the terminal cannot be
// opened again by its name, it writes through the shared one, made non-blocking for each write.
class TerminalOutput {
public:
    explicit TerminalOutput(int terminal);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // Room for an update of this many bytes, so that sending one allocates nothing.
    void reserve(std::size_t bytes);

    // Starts sending an update (none may be on its way) and writes what the terminal takes now.
    void send(std::string_view update);
    // Writes what the terminal takes now of the update on its way: nothing once the terminal has
    // said it is full, until room_reported().
    void send_more();
    bool sending() const { return written_ < update_.size(); }
    // Whether the terminal was full at the last write: wait for room (POLLOUT) on descriptor().
    bool waiting_for_room() const { return sending() && full_; }
    int descriptor() const { return descriptor_; }
    // The terminal has room again (POLLOUT), or an error to report at the next write.
    void room_reported() { full_ = false; }

    // The rest of the update will not be sent: only what ends the control sequence or character
    // written in part stays, so that whatever comes next is read as it was meant. Returns
    // whether anything was given up.
    bool give_up_rest();
    // Bytes to send after what is left of the update.
    void append(std::string_view bytes) { update_ += bytes; }
    // Writes what is left of the update (after give_up_rest(), a few bytes at most), waiting for
    // room for at most `milliseconds`. Returns whether it is all out.
    bool finish_within(int milliseconds);
    // The terminal's queue of output is thrown away, with what is left of the update: after it,
    // the terminal may be within a sequence or character cut short.
    void discard_queued();

    // The terminal has gone (a hang up, an I/O error): nothing more is written.
    bool gone() const { return gone_; }

private:
    void write_now();

    int descriptor_;
    bool own_descriptor_;
    std::string update_;
    std::size_t written_ = 0;
    bool full_ = false;
    bool gone_ = false;
};

// Where the first character or control sequence that ends at or after `at` ends in `bytes`
// (UTF-8 characters, ESC [ with its parameters and final byte, and ESC ] with its text and
// the BEL or ESC \ that ends it): the end of the one that `at` lies within, and `at` itself
// between two of them.
std::size_t end_of_unit_at(std::string_view bytes, std::size_t at);

}  // namespace garvok
