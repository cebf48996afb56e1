// Arbitrary bytes as a sequence of pixel operations on the graphics screen: captures into
// buffers of any capacity, placements of buffers with any contents and any action, pixels and
// fills with any colours and points. Only errors 5 and 7 may come out; the sanitizers catch any
// access outside a buffer or the screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"
#include "sprites/flood_fill.h"
#include "sprites/image_buffer.h"

namespace {

// Reads the input a few bytes at a time; past its end every value is 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int16_t word() {
        const auto low = byte();
        return static_cast<std::int16_t>(low | (byte() << 8));
    }
    // A coordinate near the screen, so that most operations land on it.
    int coordinate() { return static_cast<int>(static_cast<std::int8_t>(byte())) * 3 + 100; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void apply(garvok::Display& display, std::span<std::uint16_t> storage, Bytes& in) {
    using namespace garvok;
    switch (in.byte() % 6) {
        case 0: {
            const std::size_t capacity = in.word() & 0x3FF;
            capture_image(display, in.coordinate(), in.coordinate(), in.coordinate(),
                          in.coordinate(), storage.first(std::min(capacity, storage.size())));
            break;
        }
        case 1: {
            // A header of any size over whatever the buffer holds.
            storage[0] = static_cast<std::uint16_t>(in.word());
            storage[1] = static_cast<std::uint16_t>(in.word());
            const std::size_t capacity = in.word() & 0x3FF;
            put_image(display, in.coordinate(), in.coordinate(),
                      storage.first(std::min(capacity, storage.size())),
                      static_cast<PutAction>(in.byte() % 6));
            break;
        }
        case 2:
            for (auto& element : storage.first(64)) {
                element = static_cast<std::uint16_t>(in.word());
            }
            break;
        case 3: set_pixel(display, in.coordinate(), in.coordinate(), in.word() % 300); break;
        case 4: reset_pixel(display, in.coordinate(), in.coordinate()); break;
        default:
            flood_fill(display, in.coordinate(), in.coordinate(), in.word() % 300 - 1,
                       in.word() % 300 - 1);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto display = std::make_unique<garvok::Display>();
    static std::array<std::uint16_t, 1024> storage{};
    display->set_graphics_mode();
    storage.fill(0);
    Bytes in(data, size);
    while (!in.done()) {
        try {
            apply(*display, storage, in);
        } catch (const garvok::ServiceError& error) {
            if (error.number() != 5 && error.number() != 7) {
                std::abort();
            }
        } catch (...) {
            std::abort();
        }
    }
    return 0;
}
