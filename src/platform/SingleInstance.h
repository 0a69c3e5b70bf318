#pragma once

#include "core/TimeContext.h"

#include <QObject>
#include <QString>

class QLocalServer;

/// @brief The gate that keeps one copy of the client per user. A second copy asks the first to
/// bring its window forward and then stops. On Windows the named mutex and the window title do
/// this; elsewhere a per-user lock file and local socket.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const TimeContext &time = TimeContext::system(), QObject *parent = nullptr);
    ~SingleInstance() override;

    /// True when this copy may run. Any failure of the native layer answers true.
    bool acquireSingleInstance();

    static inline const char *kMutexName = "Mendora-Client-SingleInstance-Mutex";
    static inline const char *kWindowTitle = "Mendora";

  Q_SIGNALS:
    /// Another copy was started: bring the main window back and to the front.
    void raiseRequested();

  private:
    const TimeContext &m_time;
#ifndef Q_OS_WIN
    bool acquireLocal();
#endif
    void signalFirstCopy(const QString &socketPath);

    int m_lockFd = -1; ///< the per-user lock file, held while this copy runs
    QLocalServer *m_server = nullptr;
    void *m_mutex = nullptr;
};
