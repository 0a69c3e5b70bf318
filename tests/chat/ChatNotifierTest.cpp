#include "chat/ChatNotifier.h"

#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

namespace {
/// A desktop's notification server on the test's session bus: records what it is asked to show,
/// and sends the signals a person's clicks and replies would.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // One Notify call, holding the arguments the tests check; the id to replace, the icon and the
    // timeout are dropped.
    struct Shown {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    // Set by each test before it creates its notifier, because init() leaves the previous test's
    // list in place.
    QStringList capabilities;
    QList<Shown> shown;
    // Incremented before it is returned, so the first notification gets 42 and afterwards this
    // field equals the id of the latest one. Tests rely on that to address their signals.
    uint nextId = 41;

    void emitSignal(const QString &name, const QVariantList &args) {
        // Path and interface are the ones the object is registered under, so the signal looks as
        // if it came from the service that answered Notify.
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(args);
        // Only queues the message and returns; the receiver sees it once the event loop runs.
        QDBusConnection::sessionBus().send(signal);
    }

  public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    // The parameter types and their order form the D-Bus signature of Notify, so the unused ones
    // must stay, though unnamed.
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int) {
        shown << Shown{appName, summary, body, actions, hints};
        return ++nextId;
    }
};
} // namespace

/// Chat lines as freedesktop notifications: what the notification server is asked to show, with and
/// without inline replies and body markup, and what its signals bring back.
class ChatNotifierTest : public QObject {
    Q_OBJECT
    FakeNotificationServer server;

  private Q_SLOTS:
    void initTestCase() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        MENDORA_REQUIRE_REAL_PART(bus.isConnected(), "a session bus");
        // The object is exported before the name is claimed, so a caller that finds the service
        // can already reach its methods.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                   QDBusConnection::ExportAllSlots));
        // Fails if another program already owns the name, so the tests need a session bus without
        // a running notification server.
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void cleanupTestCase() {
        // Undone in reverse: the name goes first, so it never points to a missing object.
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    // Lets each test read its first notification with first(). The id counter is not reset, so ids
    // stay unique across tests.
    void init() { server.shown.clear(); }

    void aReplyTypedInPlaceComesBack() {
        server.capabilities = {QStringLiteral("body"), QStringLiteral("body-markup"),
                               QStringLiteral("actions"), QStringLiteral("inline-reply")};
        ChatNotifier notifier;
        QSignalSpy shown(&notifier, &ChatNotifier::shown);
        QSignalSpy replied(&notifier, &ChatNotifier::replied);
        notifier.showChatNotification(QStringLiteral("Dr. Lee"), QStringLiteral("5 < 6 & <b>pt</b> in chair"),
                                      ChatReplyTarget::device(QStringLiteral("dev-9")));
        QVERIFY(shown.wait());
        QCOMPARE(server.shown.size(), 1);
        const auto &n = server.shown.first();
        QCOMPARE(n.appName, QStringLiteral("Mendora"));
        QCOMPARE(n.summary, QStringLiteral("Dr. Lee"));
        QCOMPARE(n.body, QStringLiteral("5 &lt; 6 &amp; &lt;b&gt;pt&lt;/b&gt; in chair")); // text, not markup
        // Actions are a flat list of key and label pairs: "inline-reply" is the key a server would
        // send back, "Reply" the text on the button.
        QCOMPARE(n.actions, (QStringList{"inline-reply", "Reply", "dismiss", "Dismiss"}));
        QCOMPARE(n.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(),
                 QStringLiteral("Reply..."));

        server.emitSignal(QStringLiteral("NotificationReplied"),
                          {uint(server.nextId), QStringLiteral(" on my way ")});
        QVERIFY(replied.wait());
        QCOMPARE(replied.first().at(0).value<ChatReplyTarget>(),
                 ChatReplyTarget::device(QStringLiteral("dev-9")));
        // The spaces at both ends survive: the reply is passed on untrimmed.
        QCOMPARE(replied.first().at(1).toString(), QStringLiteral(" on my way "));

        // Another program's notification replied to: not ours.
        server.emitSignal(QStringLiteral("NotificationReplied"), {uint(7), QStringLiteral("x")});
        // A second line reuses the capabilities asked once.
        notifier.showChatNotification(QStringLiteral("Tom"), QStringLiteral("hi"),
                                      ChatReplyTarget::everyone());
        // The stray reply was sent before this line was shown, so this wait also gives it time to
        // arrive. Its id 7 lies below 42, the first one handed out here, and the count must stay
        // at one.
        QVERIFY(shown.wait());
        QCOMPARE(replied.size(), 1);
    }

    void eachReplyKeepsItsConversation() {
        server.capabilities = {QStringLiteral("body"), QStringLiteral("actions"),
                               QStringLiteral("inline-reply")};
        ChatNotifier notifier;
        QSignalSpy shown(&notifier, &ChatNotifier::shown);
        QSignalSpy replied(&notifier, &ChatNotifier::replied);
        // Lines of three conversations on screen at once: a device's, a colleague's to this user
        // alone, and one to everyone.
        const QList<ChatReplyTarget> conversations{ChatReplyTarget::device(QStringLiteral("front-desk")),
                                                   ChatReplyTarget::user(12), ChatReplyTarget::everyone()};
        QList<uint> ids;
        for (const ChatReplyTarget &conversation : conversations) {
            notifier.showChatNotification(QStringLiteral("Sender"), QStringLiteral("line"), conversation);
            QVERIFY(shown.wait());
            // Read only after the wait, when Notify has run for this line, so ids.at(i) belongs to
            // conversations.at(i). Starting from 41, the three would be 42, 43 and 44.
            ids << server.nextId;
        }
        // Answered last to first, each reply comes back with its own conversation.
        for (qsizetype i = conversations.size() - 1; i >= 0; --i) {
            // Going backwards exposes a notifier that remembers only the newest conversation: it
            // would pass for i = 2 and fail at i = 1.
            server.emitSignal(QStringLiteral("NotificationReplied"),
                              {ids.at(i), QStringLiteral("reply %1").arg(i)});
            QVERIFY(replied.wait());
            QCOMPARE(replied.last().at(0).value<ChatReplyTarget>(), conversations.at(i));
            QCOMPARE(replied.last().at(1).toString(), QStringLiteral("reply %1").arg(i));
        }
        QCOMPARE(replied.size(), conversations.size());
    }

    void withoutInlineRepliesReplyOpensTheChat() {
        server.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        ChatNotifier notifier;
        QSignalSpy shown(&notifier, &ChatNotifier::shown);
        QSignalSpy open(&notifier, &ChatNotifier::openChatRequested);
        notifier.showChatNotification(QStringLiteral("Maria"), QStringLiteral("<b>as typed</b>"),
                                      ChatReplyTarget::user(3));
        QVERIFY(shown.wait());
        const auto &n = server.shown.first();
        QCOMPARE(n.body, QStringLiteral("<b>as typed</b>")); // a plain-text server shows it as it is
        // Without the "inline-reply" capability the key is plain "reply", which comes back through
        // ActionInvoked and carries no text.
        QCOMPARE(n.actions, (QStringList{"reply", "Reply", "dismiss", "Dismiss"}));
        QVERIFY(!n.hints.contains(QStringLiteral("x-kde-reply-placeholder-text")));

        // Sent ahead of the reply click, so it is handled first and a wrong reaction to it would
        // add to the count.
        server.emitSignal(QStringLiteral("ActionInvoked"), {uint(server.nextId), QStringLiteral("dismiss")});
        server.emitSignal(QStringLiteral("ActionInvoked"), {uint(server.nextId), QStringLiteral("reply")});
        QVERIFY(open.wait());
        QCOMPARE(open.size(), 1); // dismiss does nothing
        QCOMPARE(open.first().at(0).value<ChatReplyTarget>(), ChatReplyTarget::user(3));
        QCOMPARE(open.first().at(1).toString(), QStringLiteral("Maria"));

        // Once closed, the notification's clicks are forgotten.
        server.emitSignal(QStringLiteral("NotificationClosed"), {uint(server.nextId), uint(2)});
        // No Notify call has come in between, so nextId is still the id just closed.
        server.emitSignal(QStringLiteral("ActionInvoked"), {uint(server.nextId), QStringLiteral("reply")});
        // A click that is ignored gives nothing to wait for, so another line is shown and its
        // shown signal marks the point where the count can be checked.
        notifier.showChatNotification(QStringLiteral("Maria"), QStringLiteral("again"),
                                      ChatReplyTarget::user(3));
        QVERIFY(shown.wait()); // by now the signals sent before have arrived
        QCOMPARE(open.size(), 1);
    }
};

MENDORA_TEST_MAIN(ChatNotifierTest)
#include "ChatNotifierTest.moc"
