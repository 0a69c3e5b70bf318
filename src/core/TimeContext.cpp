/*
 * Holds the one shared default context, built on the first call.
 */
#include "core/TimeContext.h"

const TimeContext &TimeContext::system() {
    static const TimeContext context;
    return context;
}
