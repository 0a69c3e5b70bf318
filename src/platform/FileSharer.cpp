#include "platform/FileSharer.h"

#include "platform/SystemOpener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QUrl>

#include <qcorodbuspendingcall.h>

namespace {
FileSharer *installed = nullptr;
}

FileSharer::~FileSharer() {
    if (installed == this)
        installed = nullptr;
}

FileSharer &FileSharer::current() {
    static FileSharer system;
    return installed ? *installed : system;
}

void FileSharer::install(FileSharer *sharer) {
    installed = sharer;
}

QCoro::Task<QString> FileSharer::share(QString path, QString /*mimeType*/, QString /*text*/) {
    const QFileInfo file(path);
    if (!file.isFile())
        co_return QStringLiteral("%1 does not exist").arg(path);
    // The file manager shows the file selected; the type and text are for share dialogs only.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(file.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = co_await bus.asyncCall(call, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return QString();
    }
    // No file manager on the bus: open the folder that holds the file.
    if (SystemOpener::current().open(QUrl::fromLocalFile(file.absolutePath())))
        co_return QString();
    co_return QStringLiteral("no file manager could show %1").arg(file.absoluteFilePath());
}
