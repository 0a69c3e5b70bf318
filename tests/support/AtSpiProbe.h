#pragma once

// The client as a screen reader sees it: tests/support/atspi_probe.py reads and drives this very
// test process over the AT-SPI bus (the test's event loop runs meanwhile, so the process can answer).
// The test must run on XCB with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (mendora_add_test ATSPI). Debian's
// own Python runs it: the bindings are a Debian package (python3-pyatspi), not a pip one.

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

class AtSpiProbe {
  public:
    struct Result {
        int exitCode = -1;
        QStringList lines;
    };

    /// The accessibility bus answers and the Python bindings load.
    static bool available() {
        QProcess check;
        check.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QStringLiteral("import pyatspi; pyatspi.Registry.getDesktop(0)")});
        return check.waitForFinished(20000) && check.exitStatus() == QProcess::NormalExit &&
               check.exitCode() == 0;
    }

    /// Runs one command of the probe and waits for it, the event loop running.
    static Result run(const QStringList &command, int timeoutMs = 30000) {
        QProcess probe;
        start(probe, command);
        QSignalSpy done(&probe, &QProcess::finished);
        if (probe.state() != QProcess::NotRunning && !done.wait(timeoutMs))
            probe.kill();
        return {probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1, lines(probe)};
    }

    /// Starts listening for the next announcement (an alert or a notification that appears);
    /// returns once the probe listens.
    static std::unique_ptr<QProcess> listenForAnnouncement(int seconds) {
        auto probe = std::make_unique<QProcess>();
        start(*probe, {QStringLiteral("wait-announcement"), QString::number(seconds)});
        if (!QTest::qWaitFor([&] { return probe->canReadLine(); }, 20000) ||
            probe->readLine().trimmed() != "ready")
            return nullptr;
        return probe;
    }
    /// What the listener heard: "alert\t{name}" when announced at once (assertive),
    /// "notification\t{name}" when politely; "" when nothing came.
    static QString heard(QProcess &probe, int timeoutMs = 30000) {
        QSignalSpy done(&probe, &QProcess::finished);
        if (probe.state() != QProcess::NotRunning && !done.wait(timeoutMs))
            probe.kill();
        for (const QString &line : lines(probe))
            if (line.startsWith(u"alert\t") || line.startsWith(u"notification\t"))
                return line;
        return {};
    }

  private:
    static void start(QProcess &probe, const QStringList &command) {
        probe.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral(MENDORA_ATSPI_PROBE),
                                QString::number(QCoreApplication::applicationPid())} +
                        command);
        probe.waitForStarted();
    }
    static QStringList lines(QProcess &probe) {
        return QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
};
