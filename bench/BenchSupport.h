#pragma once

// What the drawing benchmarks share: the process's CPU time, and a process set up to draw
// offscreen with the software renderer, away from the user's settings and session bus.
#include <QByteArray>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace bench {

/// User and system CPU time of this process so far, in seconds.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Call before the application object exists; keep the returned folder for the run.
inline void drawOffscreenInSoftware(const QTemporaryDir &settings) {
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bench-bus");
}

} // namespace bench
