#pragma once

#include <string>

#include "platform/hosts/window/window_presenter.h"

namespace garvok {

// What garvok was asked to do. The options set up the machine and the tools around the game;
// none of them changes what the game does.
struct GarvokOptions {
    bool terminal = false;  // play in this terminal instead of a window
    bool fullscreen = false;
    int scale = 0;  // the window's whole factor asked for; 0: the largest that fits the screen
    bool mute = false;
    bool monochrome = false;
    std::string record;  // the replay script to write, if any
    std::string log;     // the event log to write, if any
    std::string watch;   // the recording to watch, if any ("-": standard input)
};

struct GarvokCommand {
    enum class Action { Play, Help, Version, Refuse };
    Action action = Action::Play;
    GarvokOptions options;
    std::string error;  // what is wrong with the command line, for Refuse
};

// Reads garvok's command line (GNU getopt_long conventions).
GarvokCommand parse_command_line(int argc, char** argv);

// The usage text --help prints, and the line --version prints.
const char* usage_text();
const char* version_line();

}  // namespace garvok
