/*
 * Backs a stdio stream with a write callback into the page's JavaScript, which hears of the new
 * recording before the stream is made.
 */
#include "platform/hosts/page/page_recording.h"

#include <emscripten/emscripten.h>
#include <stdio.h>  // fopencookie
#include <sys/types.h>

EM_JS(void, js_recording_began, (), { garvokBrowser.recordingBegan(); });
// slice copies the bytes out of the heap, as the stream may reuse its buffer once the write
// returns.
EM_JS(void, js_recording_written, (const char* text, int length),
      { garvokBrowser.recordingWritten(HEAPU8.slice(text, text + length)); });

namespace garvok {

namespace {

ssize_t write_to_page(void* /*cookie*/, const char* text, size_t length) {
    js_recording_written(text, static_cast<int>(length));
    return static_cast<ssize_t>(length);
}

}  // namespace

std::FILE* begin_page_recording() {
    js_recording_began();
    cookie_io_functions_t functions{};
    functions.write = write_to_page;
    return fopencookie(nullptr, "w", functions);
}

}  // namespace garvok
