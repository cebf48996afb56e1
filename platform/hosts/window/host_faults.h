#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <optional>
#include <string>

namespace garvok {

// How the window's host meets the faults of the system around it: libwayland's messages kept
// off standard error, a hang-up, the display missing or lost, the window destroyed. (libasound's
// are kept quiet by the speaker, platform/hosts/speaker/sound_library.h.)

// While SDL looks for a display, libwayland's complaint that there is none stays unsaid too.
void quiet_display_probe(bool quiet);

// After every display driver failed to start: the reason, when it was that the process may not
// open another file (`ulimit -n`), which the drivers need for their connections and SDL does not
// tell. None when files can still be opened.
std::optional<std::string> out_of_file_descriptors();

// Whether the running video driver shows a window at all. SDL's offscreen and dummy drivers
// draw into memory only, and count only when SDL_VIDEODRIVER asks for one of them.
bool video_driver_shows_a_window();

// A hang-up (the terminal or ssh session closed) ends the program as SIGTERM does: SDL turns
// it into its quit event. Installed after SDL's own handlers, and taken down before them; a
// hang-up that was ignored when the program started stays ignored.
void end_on_hangup();
void stop_ending_on_hangup();

// Meets the faults of an X connection, installed before SDL opens one (SDL hands Xlib's errors
// on to the handler it found, and puts that one back when it closes its connections). An error
// saying the watched window is no more (BadWindow, BadDrawable) is another client having
// destroyed it, and stays unsaid; the X server lost ends the program at once, with the audio
// closed, the output flushed, one line "garvok: lost the display" and status 1. Other X errors
// stay as fatal as Xlib makes them.
void meet_x_faults();
// Watches the window, when it is on X: another client destroying it is the window closed.
void watch_x_window(SDL_Window* window);
// Whether this event, or an error about the window, told that another client destroyed it.
bool x_window_destroyed(const SDL_Event& event);
bool x_window_destroyed();

}  // namespace garvok
