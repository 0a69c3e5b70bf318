#include "FakeShell.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "board/DashboardController.h"
#include "chat/ChatController.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"

#include <QSignalSpy>

/// Staff chat against the reference server with its demo practice: three colleagues, each with a
/// chat screen fed by a dashboard of their own, signed in through the chat's overlay. Lines to
/// everyone reach all three; a direct line reaches only its two people, live and in the history.
class ChatServerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<InProcessServer> server;
    FakeShell shell;

    struct Colleague {
        std::unique_ptr<DashboardController> dashboard;
        std::unique_ptr<ChatController> chat;
        QString token;
        qint64 id = -1;
    };
    std::map<QString, Colleague> staff;

    /// Signs `login` in through a chat overlay, then opens their dashboard (which registers their
    /// session on the live link) and waits until it has.
    void signIn(const QString &login, const QString &pin) {
        Colleague &c = staff[login];
        // A machine nobody has signed in on yet: the chat asks.
        Preferences::instance().remove(PrefKeys::username);
        Preferences::instance().remove(PrefKeys::userId);
        QCoro::waitFor(SecretStore::instance().remove(PrefKeys::sessionToken));
        c.dashboard = std::make_unique<DashboardController>();
        c.dashboard->setServerUrl(server->baseUrl());
        c.chat = std::make_unique<ChatController>();
        c.chat->setServerUrl(server->baseUrl());
        c.chat->setEvents(c.dashboard->chatEvents());
        QSignalSpy loaded(c.chat.get(), &ChatController::loadFinished);
        c.chat->open();
        QVERIFY(loaded.wait());
        QVERIFY(c.chat->needsLogin());
        const QVariantList names = c.chat->loginUsers();
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).toMap().value(QStringLiteral("userName")).toString() == login)
                c.chat->chooseLoginUser(i);
        QSignalSpy done(c.chat.get(), &ChatController::loginFinished);
        c.chat->submitLogin(pin);
        QVERIFY(done.wait());
        QVERIFY2(!c.chat->needsLogin(), qPrintable(c.chat->loginError()));
        c.token = QCoro::waitFor(SecretStore::instance().read(PrefKeys::sessionToken));
        c.id = Preferences::instance().getInt(PrefKeys::userId, -1);
        Preferences::instance().remove(QStringLiteral("device_id")); // each colleague at a PC of their own
        c.dashboard->open();
        QSignalSpy frames(c.dashboard->channel(), &LiveChannel::frameSent);
        c.dashboard->firstFrameDrawn();
        QTRY_VERIFY(c.dashboard->connected());
        // Registered with this colleague's session before the next one signs in.
        QTRY_VERIFY(std::any_of(frames.begin(), frames.end(), [](const QList<QVariant> &f) {
            return f.at(0).toByteArray().contains("\"REGISTER\"");
        }));
    }
    int rowOf(ChatController &chat, const QString &displayName) {
        QAbstractItemModel *m = chat.conversations();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data(ConversationListModel::DisplayNameRole).toString() == displayName)
                return r;
        return -1;
    }
    static QStringList texts(const QList<ChatData::ChatMessage> &messages) {
        QStringList out;
        for (const auto &m : messages)
            out << m.message;
        return out;
    }
    void send(const QString &from, const QString &to, const QString &text) {
        ChatController &chat = *staff[from].chat;
        chat.select(rowOf(chat, to));
        QSignalSpy finished(&chat, &ChatController::sendFinished);
        QVERIFY(chat.send(text));
        QVERIFY(finished.wait());
    }

  private Q_SLOTS:
    void initTestCase() {
        clearPreferences();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        for (const auto &[login, pin] :
             {std::pair{"drpatel", "1111"}, {"drlee", "2222"}, {"maria", "3333"}}) {
            signIn(QString::fromLatin1(login), QString::fromLatin1(pin));
            if (QTest::currentTestFailed())
                return;
        }
    }
    void cleanupTestCase() {
        staff.clear();
        server.reset();
    }

    void everyoneHearsEveryoneOnlyTwoHearADirectLine() {
        send(QStringLiteral("drpatel"), QStringLiteral("Everyone"), QStringLiteral("morning all"));
        for (const QString who : {"drpatel", "drlee", "maria"})
            QTRY_VERIFY2(texts(staff[who].chat->allMessages()).contains(QStringLiteral("morning all")),
                         qPrintable(who));

        send(QStringLiteral("drpatel"), QStringLiteral("Maria Gomez (Hygiene)"),
             QStringLiteral("pt in chair for you"));

        QTRY_VERIFY(
            texts(staff["maria"].chat->allMessages()).contains(QStringLiteral("pt in chair for you")));
        QTRY_VERIFY(
            texts(staff["drpatel"].chat->allMessages()).contains(QStringLiteral("pt in chair for you")));
        send(QStringLiteral("maria"), QStringLiteral("Dr. Priya Patel"), QStringLiteral("on my way"));
        QTRY_VERIFY(texts(staff["drpatel"].chat->allMessages()).contains(QStringLiteral("on my way")));
        // By now every live line has reached Dr. Lee too, were it sent to him.
        QVERIFY(!texts(staff["drlee"].chat->allMessages()).contains(QStringLiteral("pt in chair for you")));
        QVERIFY(!texts(staff["drlee"].chat->allMessages()).contains(QStringLiteral("on my way")));

        // The conversation as each of the two sees it, oldest first.
        ChatController &maria = *staff["maria"].chat;
        maria.select(rowOf(maria, QStringLiteral("Dr. Priya Patel")));
        QCOMPARE(texts(maria.messages()->messages()), (QStringList{"pt in chair for you", "on my way"}));

        // The history tells the same: Dr. Lee's holds only the line to everyone.
        Preferences::instance().setString(PrefKeys::username, QStringLiteral("drlee"));
        Preferences::instance().setInt(PrefKeys::userId, staff["drlee"].id);
        QCoro::waitFor(SecretStore::instance().write(PrefKeys::sessionToken, staff["drlee"].token));
        ChatController fresh;
        fresh.setServerUrl(server->baseUrl());
        QSignalSpy loaded(&fresh, &ChatController::loadFinished);
        fresh.open();
        QVERIFY(loaded.wait());
        QVERIFY(!fresh.needsLogin());
        const QStringList held = texts(fresh.allMessages());
        QVERIFY(held.contains(QStringLiteral("morning all")));
        QVERIFY(!held.contains(QStringLiteral("pt in chair for you")));
        QVERIFY(!held.contains(QStringLiteral("on my way")));
    }

    void unreadCountersFollowTheLines() {
        ChatController &maria = *staff["maria"].chat;
        maria.closeConversation();
        const auto counterOf = [&](const QString &name) {
            return maria.unread().value(maria.conversations()
                                            ->index(rowOf(maria, name), 0)
                                            .data(ConversationListModel::UserIdRole)
                                            .toLongLong(),
                                        0);
        };
        // The counters count every held line from the colleague to me.
        const auto heldFromPatel = [&] {
            return int(
                std::count_if(maria.allMessages().begin(), maria.allMessages().end(), [&](const auto &m) {
                    return m.userName == u"drpatel" && m.recipientUserId == staff["maria"].id;
                }));
        };
        const int before = heldFromPatel();
        for (const QString text : {"one", "two", "three"})
            send(QStringLiteral("drpatel"), QStringLiteral("Maria Gomez (Hygiene)"), text);
        QTRY_COMPARE(counterOf(QStringLiteral("Dr. Priya Patel")), before + 3);
        maria.select(rowOf(maria, QStringLiteral("Dr. Priya Patel")));
        QCOMPARE(counterOf(QStringLiteral("Dr. Priya Patel")), 0);
        send(QStringLiteral("drlee"), QStringLiteral("Maria Gomez (Hygiene)"), QStringLiteral("from lee"));
        QTRY_COMPARE(counterOf(QStringLiteral("Dr. James Lee")), 1);
        // The recount brings back every held line from Dr. Patel, the open conversation's included.
        QCOMPARE(counterOf(QStringLiteral("Dr. Priya Patel")), before + 3);
    }
};

MENDORA_TEST_MAIN(ChatServerTest)
#include "ChatServerTest.moc"
