#pragma once

// The real mendora-server with its demo practice, started by a benchmark on a free loopback port
// with its own data folder. It stops with the benchmark. Also the benchmarks' wait for a condition.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

/// Runs the event loop until `done` holds; false when `timeoutMs` passed first.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class ServerProcess {
  public:
    /// Starts `binary` with --demo, its own data and these extra options; check started().
    explicit ServerProcess(const QString &binary, const QStringList &extra = {}) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mendora.server.info=false"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binary,
                        QStringList{QStringLiteral("--demo"), QStringLiteral("--data"), m_data.path(),
                                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_port)} +
                            extra);
        m_started = m_process.waitForStarted(10000);
    }
    ~ServerProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QProcess &process() { return m_process; }

  private:
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_started = false;
};
