#include "chat/ChatNotifier.h"

#include "chat/ToastScript.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>

#ifdef Q_OS_WIN
#include "platform/win/NativeWin.h"

#include <QDebug>
#include <QDir>
#endif

namespace {
ChatNotifier *installed = nullptr;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString escapeMarkup(const QString &text) {
    return text.toHtmlEscaped();
}
} // namespace

ChatNotifier::~ChatNotifier() {
    if (installed == this)
        installed = nullptr;
}

ChatNotifier &ChatNotifier::current() {
    static ChatNotifier system;
    return installed ? *installed : system;
}

void ChatNotifier::install(ChatNotifier *notifier) {
    installed = notifier;
}

void ChatNotifier::showChatNotification(const QString &sender, const QString &message,
                                        const ChatReplyTarget &replyTo) {
#ifdef Q_OS_WIN
    showWindowsToast(sender, message, replyTo);
#else
    showOnLinux(sender, message, replyTo);
#endif
}

void ChatNotifier::listenOnce() {
    if (m_listening)
        return;
    m_listening = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationReplied"), this,
                SLOT(onReplied(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

void ChatNotifier::showOnLinux(const QString &sender, const QString &message,
                               const ChatReplyTarget &replyTo) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Q_EMIT shown();
        return;
    }
    listenOnce();
    auto notify = [this, bus, sender, message, replyTo]() mutable {
        const QStringList caps = m_capabilities.value_or(QStringList());
        const bool inlineReply = caps.contains(QStringLiteral("inline-reply"));
        QStringList actions;
        if (inlineReply)
            actions << QStringLiteral("inline-reply") << QStringLiteral("Reply");
        else
            actions << QStringLiteral("reply") << QStringLiteral("Reply");
        actions << QStringLiteral("dismiss") << QStringLiteral("Dismiss");
        QVariantMap hints{{QStringLiteral("category"), QStringLiteral("im.received")},
                          {QStringLiteral("desktop-entry"), QStringLiteral("mendora")}};
        if (inlineReply)
            hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), QStringLiteral("Reply..."));
        // A server that reads markup in the body gets the message as text, not as markup.
        const QString body = caps.contains(QStringLiteral("body-markup")) ? escapeMarkup(message) : message;
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
        call << QStringLiteral("Mendora") << uint(0) << QString() << sender << body << actions << hints
             << int(-1);
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, replyTo, sender] {
            const QDBusPendingReply<uint> reply = *watcher;
            if (reply.isValid())
                m_shown.insert(reply.value(), {replyTo, sender});
            watcher->deleteLater();
            Q_EMIT shown();
        });
    };
    if (m_capabilities) {
        notify();
        return;
    }
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notify]() mutable {
        const QDBusPendingReply<QStringList> reply = *watcher;
        if (reply.isValid())
            m_capabilities = reply.value(); // asked once; a server that does not answer is asked again
        watcher->deleteLater();
        notify();
    });
}

void ChatNotifier::onActionInvoked(uint id, const QString &action) {
    if (!m_shown.contains(id))
        return; // another program's notification
    if (action == u"reply")
        Q_EMIT openChatRequested(m_shown.value(id).replyTo, m_shown.value(id).sender);
}

void ChatNotifier::onReplied(uint id, const QString &text) {
    if (m_shown.contains(id))
        Q_EMIT replied(m_shown.value(id).replyTo, text);
}

void ChatNotifier::onClosed(uint id, uint) {
    m_shown.remove(id);
}

#ifdef Q_OS_WIN
namespace {
/// PowerShell, hidden and without a console window.
QProcess *hiddenShell(QObject *parent) {
    auto *shell = new QProcess(parent);
    shell->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= mendora::win::kCreateNoWindow; });
    return shell;
}
} // namespace

void ChatNotifier::ensureToastReady(std::function<void()> next) {
    const QString appData = qEnvironmentVariable("APPDATA");
    if (m_toastReady || appData.isEmpty()) {
        m_toastReady = true; // once, even when no shortcut can be made
        next();
        return;
    }
    m_toastReady = true;
    // Written natively, in a moment: the toast follows at once, whether or not it worked.
    const std::wstring error = mendora::win::createShortcut(
        ToastScript::shortcutPath(appData).toStdWString(),
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString(),
        QString::fromLatin1(ToastScript::kAppId).toStdWString());
    if (!error.empty())
        qDebug() << "Mendora: the Start-menu shortcut for notifications was not written:"
                 << QString::fromStdWString(error);
    next();
}

void ChatNotifier::showWindowsToast(const QString &sender, const QString &message,
                                    const ChatReplyTarget &replyTo) {
    ensureToastReady([this, sender, message, replyTo] {
        const QString replyPath = ToastScript::replyFilePath(qEnvironmentVariable("TEMP"), replyTo);
        QProcess *shell = hiddenShell(this);
        // The conversation is kept here while the toast is up; the script only hands back the text.
        connect(shell, &QProcess::finished, this, [this, shell, replyTo, replyPath] {
            shell->deleteLater();
            processChatReply(replyTo, replyPath);
        });
        connect(shell, &QProcess::errorOccurred, this, [shell](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                shell->deleteLater();
        });
        shell->start(QStringLiteral("powershell"), ToastScript::shellArguments(ToastScript::toastScript(
                                                       sender, message, replyTo.deviceId, replyPath)));
        Q_EMIT shown();
    });
}

void ChatNotifier::processChatReply(const ChatReplyTarget &replyTo, const QString &replyPath) {
    QFile file(replyPath);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString reply = ToastScript::replyFrom(file.readAll());
    file.close();
    if (reply.isEmpty())
        return; // a blank reply leaves its file
    file.remove();
    Q_EMIT replied(replyTo, reply);
}
#endif
