// Arbitrary bytes as a pen-path text on the graphics screen. The interpreter may refuse a text
// with error 5 or error 13 and nothing else; anything else escaping aborts the run.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"
#include "sprites/pen_path.h"
#include "sprites/pen_path_references.h"

namespace {

// A few references, one of each kind and one that refers to itself, so "X" and "=" are
// exercised too.
garvok::PenPathReferences make_references() {
    garvok::PenPathReferences references;
    references.set_text("BOX", "R9D9L9U9");
    references.set_text("LOOP", "E1XLOOP;");
    references.set_number("N", 3.5f);
    references.set_number("BIG", 1.0e9f);
    return references;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const garvok::PenPathReferences references = make_references();
    static const auto display = std::make_unique<garvok::Display>();
    display->set_graphics_mode();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        garvok::draw_path(*display, text, &references);
    } catch (const garvok::ServiceError& error) {
        if (error.number() != 5 && error.number() != 13) {
            std::abort();
        }
    } catch (...) {
        std::abort();
    }
    return 0;
}
