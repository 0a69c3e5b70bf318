/*
 * Holds one process-wide set of durations, which callers can change through the reference.
 */
#include "core/Timings.h"

Timings &Timings::current() {
    static Timings timings;
    return timings;
}
