/*
 * Hands the deadline to the standard library; a past one returns at once.
 */
#include <thread>

#include "platform/hosts/real_time/deadline_sleep.h"

namespace garvok {

void sleep_until_deadline(HostClock::Clock::time_point deadline) {
    std::this_thread::sleep_until(deadline);
}

}  // namespace garvok
