// Arbitrary bytes from a terminal, read at once and a byte a read at the same time: both give
// the same keystrokes, each a character or a key without one, and no lone ESC is left waiting
// once its wait is over.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/hosts/terminal/terminal_input_parser.h"

namespace {

class Recorder final : public garvok::InputSink {
public:
    void key_down(const garvok::Keystroke& key) override {
        if (key.kind != garvok::Keystroke::Kind::Character &&
            key.kind != garvok::Keystroke::Kind::Extended) {
            std::abort();
        }
        keys.push_back(key);
    }
    std::vector<garvok::Keystroke> keys;
};

void finish(garvok::TerminalInputParser& keys, Recorder& recorder) {
    keys.flush(garvok::TerminalInputParser::kLoneEscWait, recorder);
    if (keys.deadline()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    garvok::TerminalInputParser at_once;
    Recorder at_once_keys;
    at_once.read(bytes, 0, at_once_keys);
    finish(at_once, at_once_keys);

    garvok::TerminalInputParser byte_by_byte;
    Recorder byte_by_byte_keys;
    for (std::size_t i = 0; i < size; ++i) {
        byte_by_byte.read(bytes.subspan(i, 1), 0, byte_by_byte_keys);
    }
    finish(byte_by_byte, byte_by_byte_keys);

    const std::vector<garvok::Keystroke>& a = at_once_keys.keys;
    const std::vector<garvok::Keystroke>& b = byte_by_byte_keys.keys;
    if (a.size() != b.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].code != b[i].code) {
            std::abort();
        }
    }
    return 0;
}
