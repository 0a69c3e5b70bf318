#include "platform/FileSharer.h"

#include "platform/SystemOpener.h"
#ifdef Q_OS_WIN
#include "platform/win/ShareFile.h"
#endif

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>
#include <qcorodbuspendingcall.h>
#include <qcorosignal.h>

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

QCoro::Task<QString> FileSharer::share(QString path, QString mimeType, QString text) {
    const QFileInfo file(path);
    if (!file.isFile())
        co_return QStringLiteral("%1 does not exist").arg(path);
#ifdef Q_OS_WIN
    // The system's share dialog for the window that asked (Explorer showing the file without one);
    // the media type is the file's own extension there.
    Q_UNUSED(mimeType);
    QWindow *asking = QGuiApplication::focusWindow();
    const std::wstring error =
        mendora::win::shareFile(asking ? reinterpret_cast<void *>(asking->winId()) : nullptr,
                                QDir::toNativeSeparators(file.absoluteFilePath()).toStdWString(),
                                file.fileName().toStdWString(), text.toStdWString());
    co_return QString::fromStdWString(error);
#else
    Q_UNUSED(mimeType);
    Q_UNUSED(text);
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
#endif
}

namespace {
// Window-modal but not blocking: the board keeps receiving pages while the dialog is open. The
// dialog outlives its closing: the awaited signal is delivered queued, and only to a live sender.
QCoro::Task<QString> runDialog(QPointer<QFileDialog> dialog) {
    // Above the window that asked, as its dialog.
    if (QWindow *asking = QGuiApplication::focusWindow()) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(asking);
    }
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog)
        co_return QString();
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    co_return result == QDialog::Accepted && !chosen.isEmpty() ? chosen.constFirst() : QString();
}
} // namespace

QCoro::Task<QString> FileSharer::chooseOpenPath(QString title, QStringList nameFilters) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters);
    co_return co_await runDialog(dialog);
}

QCoro::Task<QString> FileSharer::chooseSavePath(QString suggestedName, QStringList nameFilters) {
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, QStringLiteral("Save a copy"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(nameFilters);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    // A name typed without an extension takes the chosen kind's.
    const auto suffixOf = [](const QString &filter) {
        const qsizetype dot = filter.lastIndexOf(QLatin1String("*."));
        return dot < 0 ? QString() : filter.mid(dot + 2).chopped(1);
    };
    dialog->setDefaultSuffix(suffixOf(dialog->selectedNameFilter()));
    QObject::connect(
        dialog.data(), &QFileDialog::filterSelected, dialog.data(),
        [dialog, suffixOf](const QString &filter) { dialog->setDefaultSuffix(suffixOf(filter)); });
    co_return co_await runDialog(dialog);
}
