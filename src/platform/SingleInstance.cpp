#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
// The newline is part of the request: the receiver waits for a whole line and compares it with its
// ending.
constexpr QByteArrayView kRaiseRequest = "raise\n";

QString runtimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleInstance::SingleInstance(const TimeContext &time, QObject *parent) : QObject(parent), m_time(time) {}

SingleInstance::~SingleInstance() {
#ifdef Q_OS_WIN
    // The mutex is meant to live as long as the process; the system releases it at exit.
#else
    if (m_lockFd >= 0)
        ::close(m_lockFd);
#endif
}

bool SingleInstance::acquireSingleInstance() {
#ifdef Q_OS_WIN
    try {
        const mendora::win::InstanceGate gate =
            mendora::win::acquireSingleInstance(QString::fromLatin1(kMutexName).toStdWString());
        m_mutex = gate.mutex;
        if (gate.firstCopy)
            return true;
        // The first copy's window, by its title: restored and brought to the front.
        mendora::win::raiseWindowByTitle(QString::fromLatin1(kWindowTitle).toStdWString());
        return false;
    } catch (...) {
        return true;
    }
#else
    try {
        return acquireLocal();
    } catch (...) {
        return true;
    }
#endif
}

#ifndef Q_OS_WIN
bool SingleInstance::acquireLocal() {
    const QString folder = runtimeFolder();
    if (!QDir().mkpath(folder))
        return true;
    const QString lockPath = folder + QStringLiteral("/mendora-client.lock");
    const QString socketPath = folder + QStringLiteral("/mendora-client.sock");

    // A lock the system holds for this process and drops when it ends, however it ends: no file
    // contents to judge stale, and nothing written (QLockFile writes its owner and waits for the
    // disk to have it, milliseconds on a spinning disk, before the first frame).
    m_lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        qDebug() << "Mendora: single-instance lock unusable, starting anyway";
        return true;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(m_lockFd);
        m_lockFd = -1;
        if (!heldElsewhere) {
            qDebug() << "Mendora: single-instance lock unusable, starting anyway";
            return true;
        }
        signalFirstCopy(socketPath);
        return false;
    }

    QLocalServer::removeServer(socketPath); // left over by a copy that crashed
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        qDebug() << "Mendora: single-instance socket unusable:" << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine() && peer->bytesAvailable() < 64)
                    return;
                const QByteArray line = peer->readLine(64);
                if (line == kRaiseRequest) {
                    qDebug() << "Mendora: another copy was started; showing this window";
                    Q_EMIT raiseRequested();
                    peer->write("ok\n");
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}
#endif

void SingleInstance::signalFirstCopy(const QString &socketPath) {
    // The first copy may still be starting and not yet listening: try until the deadline.
    QDeadlineTimer deadline(m_time.timings.singleInstanceReply);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // At least 1 ms, because Qt takes a wait of -1 as endless, and remainingTime gives -1 for
        // a deadline that never expires.
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kRaiseRequest.data(), kRaiseRequest.size());
            socket.flush();
            // Returning closes the socket, so this gives the first copy time to read the request.
            // The reply is not examined, and a missing one changes nothing.
            socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
            return;
        }
        // A refused connection fails at once; without the pause the loop would spin until the
        // deadline.
        QThread::msleep(50);
    }
}
