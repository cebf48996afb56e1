#pragma once

#include "platform/machine/base/timing.h"

namespace garvok {

// One sound on the tone timeline: it plays from start to end (cycles of the timer input clock,
// counted from the host's start). A frequency of 0 is silence; a rest is a queued pause.
struct Sound {
    Cycles start = 0;
    Cycles end = 0;
    int frequency = 0;
    bool rest = false;
};

}  // namespace garvok
