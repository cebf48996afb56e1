#include "game/steps.h"

namespace garvok {

// Placeholder until the match is built: the title's space bar leads straight out.
Step driver_point(Game& /*game*/) { return Step::LeaveProgram; }

}  // namespace garvok
