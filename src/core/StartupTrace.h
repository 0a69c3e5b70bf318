#pragma once

#include <QtGlobal>

#include <cstdio>

/// Start-up milestones, printed only when MENDORA_STARTUP_TRACE is set: the start-up benchmark
/// times each line as it arrives to show where the time before the first frame goes.
inline void startupMark(const char *milestone) {
    static const bool enabled = qEnvironmentVariableIsSet("MENDORA_STARTUP_TRACE");
    if (!enabled)
        return;
    std::fprintf(stderr, "Mendora: start-up %s\n", milestone);
    std::fflush(stderr);
}
