#pragma once

// The numbers the page's scripts (js/) and the host (web_host.cpp) pass each other for the
// page's events: what js_take_input returns and the bits of its flags. They are written here
// once: the build writes browser_events.js from this file for the scripts (browser_events.cmake
// beside it), each `kName = number,` line of these enums an entry `name: number` of the
// scripts' garvokInputKind or garvokInputFlag.

namespace garvok {

// What the page's next event is.
enum InputKind : int {
    kNoInput = 0,
    kKeyDown = 1,
    kKeyUp = 2,
    kReleaseAll = 3,  // the page lost the keyboard: focus gone or page hidden
    kTap = 4,         // a tap or click on the picture: the space bar
    kEscButton = 5,   // the button below the picture: ESC
    kWatch = 6,       // a recording to watch is waiting (js_watch_length, js_watch_copy)
    kSeek = 7,        // the recording's timeline was moved (js_seek_target_ms)
};

// Bits of a key event's flags.
enum InputFlag : int {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kMeta = 8,
    kAltGraph = 16,
    kNumLock = 32,
    kRepeat = 64,  // the browser's own repeat of a held key
};

}  // namespace garvok
