#pragma once

#include "platform/hosts/real_time/host_clock.h"

namespace garvok {

// Sleeps until the steady clock's `deadline`, as closely as the system can wake a thread (one
// file per system). On POSIX systems the thread's own sleep is exact to the microsecond; on
// Windows a plain sleep ends on the system's timer tick, up to 15.6 ms late, so it waits on a
// high-resolution waitable timer (and, where the system has none, on one of the older kind).
void sleep_until_deadline(HostClock::Clock::time_point deadline);

}  // namespace garvok
