#pragma once

// What the board's effects runner carried out, recorded where it goes: the shell (FakeShell), the
// page announcer, the chat's desktop notifier and the dashboard's toasts. Installs its recorders
// while it lives; one at a time.

#include "FakeShell.h"
#include "audio/PageAnnouncer.h"
#include "board/BoardEffects.h"
#include "chat/ChatNotifier.h"

#include <QStringList>

struct RecordedEffects : PageAnnouncer {
    struct Notifier : ChatNotifier {
        QStringList *shown = nullptr;
        void showChatNotification(const QString &name, const QString &text,
                                  const ChatReplyTarget &replyTo) override {
            *shown << name + u':' + text + u':' + conversation(replyTo);
        }
    };

    /// A conversation as the tests write it: "device:<id>", "user:<id>" or "everyone".
    static QString conversation(const ChatReplyTarget &to) {
        if (!to.deviceId.isEmpty())
            return QStringLiteral("device:") + to.deviceId;
        return to.userId > 0 ? QStringLiteral("user:%1").arg(to.userId) : QStringLiteral("everyone");
    }

    FakeShell shell;
    Notifier notifier;
    AlertToasts alertToasts;
    BoardEffects runner{alertToasts};

    QStringList toasts;         // "{room}:{type}" of each alert toast shown
    QList<qint64> hiddenToasts; // the page of each alert toast that went
    QStringList chatToasts;     // "{sender}:{text}"
    QStringList windowsToasts;  // "{sender}:{text}:{conversation}" of each desktop notification
    QStringList tones;          // the alert type of each tone
    QStringList spoken;         // what was said: "{type}, {room}", "Still waiting: …", "… is on the way"
    QStringList louderTones;    // the alert type of each tone raised one step for an escalation
    int chimes = 0;             // soft chimes of an "On my way" to this PC's room

    explicit RecordedEffects(const TimeContext &time = TimeContext::system()) : alertToasts(time) {
        install(this);
        notifier.shown = &windowsToasts;
        ChatNotifier::install(&notifier);
        QObject::connect(&alertToasts, &AlertToasts::alertChanged, &alertToasts, [this] {
            if (alertToasts.alertVisible())
                toasts << alertToasts.alertRoomName() + u':' + alertToasts.alertType();
            else if (alertToasts.alertPage())
                hiddenToasts << alertToasts.alertPage()->pageId;
        });
        QObject::connect(&alertToasts, &AlertToasts::chatChanged, &alertToasts, [this] {
            if (alertToasts.chatVisible())
                chatToasts << alertToasts.chatSender() + u':' + alertToasts.chatText();
        });
    }
    ~RecordedEffects() override { ChatNotifier::install(nullptr); }

    /// As if the tone queue ran dry at once.
    void announce(const QString &type, const QString &room, QPointer<const QObject> owner) override {
        tones << type;
        if (owner)
            spoken << type + QStringLiteral(", ") + room;
    }
    void announceEscalation(const QString &type, const QString &room,
                            QPointer<const QObject> owner) override {
        louderTones << type;
        if (owner)
            spoken << QStringLiteral("Still waiting: %1 in %2").arg(type, room);
    }
    void announceResponse(const QString &name, QPointer<const QObject> owner) override {
        ++chimes;
        if (owner)
            spoken << QStringLiteral("%1 is on the way").arg(name);
    }
};
