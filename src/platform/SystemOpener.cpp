#include "platform/SystemOpener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <qcoroprocess.h>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"

#include <QFileInfo>
#endif

namespace {
SystemOpener *installed = nullptr;
}

SystemOpener::~SystemOpener() {
    // Only the installed opener clears the pointer; destroying another one leaves the current
    // opener in place.
    if (installed == this)
        installed = nullptr;
}

SystemOpener &SystemOpener::current() {
    static SystemOpener system;
    return installed ? *installed : system;
}

void SystemOpener::install(SystemOpener *opener) {
    installed = opener;
}

QCoro::Task<bool> SystemOpener::canOpen(QUrl url) {
    if (!url.isValid() || url.scheme().isEmpty())
        co_return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Freedesktop systems open through xdg-open, which needs a program registered for the type.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        co_return false;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        co_return true; // cannot ask: let xdg-open try
    const QString type = url.isLocalFile() ? QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name()
                                           : QStringLiteral("x-scheme-handler/") + url.scheme();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    co_await qCoro(query).waitForFinished(3000);
    co_return query.exitStatus() == QProcess::NormalExit &&query.exitCode() == 0 &&
        !query.readAllStandardOutput().trimmed().isEmpty();
#elif defined(Q_OS_WIN)
    // Windows opens what has no program through its app picker rather than failing: ask first.
    const QString key =
        url.isLocalFile() ? QStringLiteral(".") + QFileInfo(url.toLocalFile()).suffix() : url.scheme();
    co_return !mendora::win::associatedCommand(key.toStdWString()).empty();
#else
    co_return true; // the system's own opener reports what it cannot open
#endif
}

bool SystemOpener::open(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}
