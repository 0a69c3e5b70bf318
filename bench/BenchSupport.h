#pragma once

// What the drawing benchmarks share: the process's CPU time, and a process set up to draw
// offscreen with the software renderer, away from the user's settings and session bus.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

namespace bench {

/// User and system CPU time of this process so far, in seconds.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Lets the event loop run for a while.
inline void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Lets the event loop run for a while; the process's CPU seconds per second meanwhile.
inline double cpuPerSecondWhileRunning(int milliseconds) {
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(milliseconds);
    return (cpuSeconds() - cpuStart) / (wall.nsecsElapsed() / 1e9);
}

/// Call before the application object exists; keep the returned folder for the run.
inline void drawOffscreenInSoftware(const QTemporaryDir &settings) {
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bench-bus");
}

} // namespace bench
