/*
 * Maps two clocks onto each other through a shared origin and a whole-number factor.
 */
#include "platform/hosts/page/page_pace.h"

namespace garvok {

void PagePace::start(Nanoseconds program, Nanoseconds page) {
    change(program, page, 1);
}

void PagePace::change(Nanoseconds program, Nanoseconds page, int factor) {
    program_origin_ = program;
    page_origin_ = page;
    factor_ = factor;
}

Nanoseconds PagePace::program_at(Nanoseconds page) const {
    return program_origin_ + (page - page_origin_) * factor_;
}

Nanoseconds PagePace::page_at(Nanoseconds program) const {
    const Nanoseconds ahead = program - program_origin_;
    // Division truncates toward zero, so negative spans already round up and only positive ones
    // need the addition: at factor 2, 5 gives 3 and -5 gives -2.
    const Nanoseconds page_ahead = ahead > 0 ? (ahead + factor_ - 1) / factor_ : ahead / factor_;
    return page_origin_ + page_ahead;
}

}  // namespace garvok
