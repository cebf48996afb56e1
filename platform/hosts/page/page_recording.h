#pragma once

#include <cstdio>

namespace garvok {

// A new session's recording in the page: the page (js/recording.js) forgets the recording it
// kept and notes the local time, and the stream returned sends it the text as it is flushed,
// which the page keeps for Save and Share. Writing allocates nothing here; only the page's copy
// grows. Null if the stream cannot be made (the session then goes unrecorded).
std::FILE* begin_page_recording();

}  // namespace garvok
