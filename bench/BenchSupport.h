#pragma once

// What the drawing benchmarks share: the process's CPU time, a process set up to draw offscreen
// with the software renderer, away from the user's settings and session bus, frames, medians and a
// server that answers every request with one body.
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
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

/// How long `run` takes, in milliseconds, each of `times` times.
template <typename Run>
QList<double> timesMs(int times, Run run) {
    QList<double> out;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        out << t.nsecsElapsed() / 1e6;
    }
    return out;
}

inline double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Waits for the window's next frame; false after two seconds without one.
inline bool nextFrame(QQuickWindow *window) {
    QEventLoop loop;
    bool drawn = false;
    const auto c = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return drawn;
}

/// Answers every HTTP request on the loopback with one JSON body (or the body `bodyFor` gives for
/// the request line); `answered` restarts as each answer leaves.
class AnsweringServer {
  public:
    explicit AnsweringServer(QByteArray body)
        : AnsweringServer([body](const QByteArray &) { return body; }) {}
    explicit AnsweringServer(std::function<QByteArray(const QByteArray &requestLine)> bodyFor)
        : m_bodyFor(std::move(bodyFor)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                const QByteArray body = m_bodyFor(request.left(request.indexOf("\r\n")));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->flush();
                answered.start();
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    QElapsedTimer answered;

  private:
    std::function<QByteArray(const QByteArray &)> m_bodyFor;
    QTcpServer m_server;
};

} // namespace bench
