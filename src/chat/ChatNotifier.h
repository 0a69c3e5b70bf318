#pragma once

#include "domain/ChatReplyTarget.h"

#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

/// @brief A colleague's chat line as a desktop notification with a reply box. Linux: a freedesktop
/// notification on the session bus with "Reply" and "Dismiss" (the reply typed in place where the
/// notification server offers "inline-reply"; otherwise "Reply" asks for the chat screen). Windows:
/// a toast shown by a hidden PowerShell script (ToastScript), whose reply comes back through a file.
/// Either way a reply arrives through replied(), with the conversation the line came from, which is
/// where the reply goes. Tests install a recorder instead.
class ChatNotifier : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    ~ChatNotifier() override;

    /// The installed notifier, or the system's own.
    static ChatNotifier &current();
    /// Makes this the current notifier (nullptr: the system's again).
    static void install(ChatNotifier *notifier);

    /// Shows the line; nothing is reported when the system cannot. replyTo is the conversation the
    /// line came from, handed back with a reply to it.
    virtual void showChatNotification(const QString &sender, const QString &message,
                                      const ChatReplyTarget &replyTo);

  Q_SIGNALS:
    /// The user replied from the notification (untrimmed, as typed) to the line of that conversation.
    void replied(const ChatReplyTarget &replyTo, const QString &reply);
    /// "Reply" where no reply box could be offered: the chat screen should open on the sender.
    void openChatRequested(const ChatReplyTarget &replyTo, const QString &sender);
    /// A notification has been handed to the system (or found impossible).
    void shown();

  private:
    void showOnLinux(const QString &sender, const QString &message, const ChatReplyTarget &replyTo);
    void listenOnce();
  private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onReplied(uint id, const QString &text);
    void onClosed(uint id, uint reason);

  private:
    std::optional<QStringList> m_capabilities;
    bool m_listening = false;
    struct Shown {
        ChatReplyTarget replyTo;
        QString sender;
    };
    QHash<uint, Shown> m_shown; // notification id → whose line it shows, in which conversation
#ifdef Q_OS_WIN
    bool m_toastReady = false;
    /// The Start-menu shortcut, written once; then runs `next` (at once when already done).
    void ensureToastReady(std::function<void()> next);
    void showWindowsToast(const QString &sender, const QString &message, const ChatReplyTarget &replyTo);
    void processChatReply(const ChatReplyTarget &replyTo, const QString &replyPath);
#endif
};
