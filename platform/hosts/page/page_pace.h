#pragma once

#include "platform/machine/base/timing.h"

namespace garvok {

// How the program's time follows the page's clock: from a moment of both on, `factor` times as
// fast (a recording watched at 2x to 8x). While the page holds its clock (hidden, or a recording
// paused) neither moves. Each change of speed starts from the moment it is made.
class PagePace {
public:
    // From `program` at the page's `page` on, at 1x.
    void start(Nanoseconds program, Nanoseconds page);
    // From `program` at the page's `page` on, at `factor`.
    void change(Nanoseconds program, Nanoseconds page, int factor);

    int factor() const { return factor_; }
    // The program's time at the page's clock reading `page`, and the reverse (rounded up, so that
    // a wait until it never ends early).
    Nanoseconds program_at(Nanoseconds page) const;
    Nanoseconds page_at(Nanoseconds program) const;

private:
    Nanoseconds program_origin_ = 0;
    Nanoseconds page_origin_ = 0;
    int factor_ = 1;
};

}  // namespace garvok
