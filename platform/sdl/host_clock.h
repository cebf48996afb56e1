#pragma once

#include <chrono>

#include "platform/timing.h"

namespace garvok {

// The host's monotonic clock: nanoseconds since the host was made. Safe to read from any thread.
class HostClock {
public:
    using Clock = std::chrono::steady_clock;

    HostClock() : origin_(Clock::now()) {}

    Nanoseconds now() const { return since_origin(Clock::now()); }
    Nanoseconds since_origin(Clock::time_point at) const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(at - origin_).count();
    }
    Clock::time_point time_point(Nanoseconds at) const {
        return origin_ + std::chrono::nanoseconds(at);
    }

private:
    Clock::time_point origin_;
};

}  // namespace garvok
