#include "FakeShell.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "board/DashboardController.h"
#include "platform/ChatNotifier.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Timings.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QTcpServer>

class DashboardTest : public QObject {
    Q_OBJECT
    Preferences &prefs = Preferences::instance();
    std::unique_ptr<InProcessServer> server;
    FakeShell shell;
    QString base;

    TimeContext time;

    std::unique_ptr<DashboardController> openDashboard(const QString &url) {
        auto d = std::make_unique<DashboardController>();
        d->setTimeContext(&time);
        d->setServerUrl(url);
        d->open();
        d->firstFrameDrawn();
        return d;
    }

  private Q_SLOTS:
    void initTestCase() {
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        base = server->baseUrl();
    }
    void init() {
        clearPreferences();
        prefs.remove(QStringLiteral("device_id"));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
    }
    void cleanupTestCase() { server.reset(); }

    void deviceIdIsCreatedOnceAndKept() {
        QString first;
        {
            auto d = openDashboard(base);
            QTRY_VERIFY(!d->deviceId().isEmpty());
            first = d->deviceId();
        }
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY2(v4.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(prefs.getString(QStringLiteral("device_id")), first);
        auto again = openDashboard(base);
        QTRY_COMPARE(again->deviceId(), first);
    }

    void liveBoardThroughTheController() {
        prefs.setString(QStringLiteral("md_room_name"), QStringLiteral("Op 2"));
        auto d = openDashboard(base);
        QAbstractItemModelTester tester(d->rooms(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(d->roomName(), QStringLiteral("Op 2"));
        QTRY_VERIFY(d->connected());
        QTRY_COMPARE(d->rooms()->rowCount(), 8);
        QCOMPARE(d->roomCount(), 8);
        QCOMPARE(d->alertTypes().size(), 6);
        const QModelIndex op1 = d->rooms()->index(0, 0);
        QCOMPARE(op1.data(RoomListModel::NameRole).toString(), QStringLiteral("Op 1"));
        const int roomId = op1.data(RoomListModel::RoomIdRole).toInt();
        const int typeId = d->alertTypes().front().toMap().value(QStringLiteral("id")).toInt();

        QSignalSpy finished(d.get(), &DashboardController::actionFinished);
        d->sendPage(roomId, typeId);
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(d->activeCount(), 1);
        QVERIFY(d->rooms()->index(0, 0).data(RoomListModel::AlertingRole).toBool());
        d->acknowledgeRoom(roomId);
        QCOMPARE(d->activeCount(), 0); // at once, before the server's answer
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(d->activeCount(), 0); // accepted: not put back
    }

    void boardComesBackAfterAServerRestart() {
        ScopedValue quick(time.timings.reconnectShort, std::chrono::milliseconds(100));
        auto d = openDashboard(base);
        QTRY_VERIFY(d->connected());
        QTRY_COMPARE(d->roomCount(), 8);
        const int roomId = d->rooms()->index(1, 0).data(RoomListModel::RoomIdRole).toInt();
        d->sendPage(roomId, d->alertTypes().front().toMap().value(QStringLiteral("id")).toInt());
        QTRY_COMPARE(d->activeCount(), 1);

        server->stop();
        QTRY_VERIFY(!d->connected()); // "Reconnecting…"
        QVERIFY(shell.blinking);
        QVERIFY(server->restart());
        QTRY_VERIFY(d->connected()); // "Live"
        QTRY_COMPARE(d->roomCount(), 8);
        QCOMPARE(d->activeCount(), 1); // the waiting page is still waiting
        QVERIFY(d->rooms()->index(1, 0).data(RoomListModel::AlertingRole).toBool());
        QVERIFY(!shell.blinking);
    }

    void savingBlanksClearsTheNote() {
        auto d = openDashboard(base);
        QTRY_COMPARE(d->roomCount(), 8);
        const QModelIndex lab = d->rooms()->index(6, 0);
        const int roomId = lab.data(RoomListModel::RoomIdRole).toInt();
        d->saveNote(roomId, QStringLiteral("\n  Bring the spare curing light  "));
        QTRY_COMPARE(d->rooms()->index(6, 0).data(RoomListModel::NoteRole).toString(),
                     QStringLiteral("Bring the spare curing light"));
        d->saveNote(roomId, QStringLiteral("   "));
        QTRY_COMPARE(d->rooms()->index(6, 0).data(RoomListModel::NoteRole).toString(), QString());
    }

    void switchServer_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("switches");
        QTest::newRow("same address") << "{base}" << false;
        QTest::newRow("same address with blanks") << "  {base} " << false;
        QTest::newRow("empty") << "   " << false;
        QTest::newRow("another address") << "http://10.0.0.9:8000" << true;
    }
    void switchServer() {
        QFETCH(QString, typed);
        QFETCH(bool, switches);
        typed.replace(QStringLiteral("{base}"), base);
        prefs.setString(QStringLiteral("server_url"), base);
        auto d = openDashboard(base);
        QSignalSpy opened(d.get(), &DashboardController::openDashboard);
        d->switchServer(typed);
        QCOMPARE(opened.count(), switches ? 1 : 0);
        QCOMPARE(prefs.getString(QStringLiteral("server_url")), switches ? typed.trimmed() : base);
    }

    void switchUserClearsTheSession() {
        for (const char *key : {"md_username", "md_display_name", "md_room_name"})
            prefs.setString(QString::fromLatin1(key), QStringLiteral("x"));
        prefs.setInt(QStringLiteral("md_user_id"), 3);
        prefs.setInt(QStringLiteral("md_room_id"), 12);
        QCoro::waitFor(
            SecretStore::instance().write(QStringLiteral("md_session_token"), QStringLiteral("tok")));
        auto d = openDashboard(base);
        QTRY_VERIFY(!d->deviceId().isEmpty());
        const QString device = d->deviceId();
        QSignalSpy signIn(d.get(), &DashboardController::openSignIn);
        d->switchUser();
        QTRY_COMPARE(signIn.count(), 1);
        QCOMPARE(signIn.front().front().toString(), base);
        for (const char *key : {"md_username", "md_display_name", "md_user_id", "md_room_id", "md_room_name"})
            QVERIFY2(!prefs.contains(QString::fromLatin1(key)), key);
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read(QStringLiteral("md_session_token"))), QString());
        QCOMPARE(prefs.getString(QStringLiteral("device_id")), device); // kept for good
    }

    void resumingWithTheLinkDownConnectsAtOnce() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        auto d = openDashboard(closed);
        QTRY_VERIFY(d->channel()->isReconnectPending());
        const int generation = d->channel()->connectionGeneration();
        QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QCOMPARE(d->channel()->connectionGeneration(), generation + 1);

        auto live = openDashboard(base);
        QTRY_VERIFY(live->connected());
        const int liveGeneration = live->channel()->connectionGeneration();
        QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QCOMPARE(live->channel()->connectionGeneration(), liveGeneration); // a live link is left alone
    }

    void aNotificationReplyGoesBackOverTheLiveLink() {
        struct QuietNotifier : ChatNotifier {
            void showChatNotification(const QString &, const QString &, const ChatReplyTarget &) override {}
        } notifier;
        ChatNotifier::install(&notifier);
        auto d = openDashboard(base);
        QTRY_VERIFY(d->connected());
        QSignalSpy sent(d->channel(), &LiveChannel::frameSent);
        QSignalSpy openChat(d.get(), &DashboardController::openChatRequested);

        const auto device = ChatReplyTarget::device(QStringLiteral("dev-7"));
        Q_EMIT notifier.replied(device, QStringLiteral("   ")); // blank: nothing
        Q_EMIT notifier.replied(device, QStringLiteral("  on my way  "));
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(Json::parse(sent.first().at(0).toByteArray().toStdString()),
                 Json::parse(R"({"event": "CHAT_MESSAGE", "content": "on my way", "to_device_id": "dev-7"})"));
        Q_EMIT notifier.replied(ChatReplyTarget::user(4), QStringLiteral("ok")); // to one colleague
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(Json::parse(sent.at(1).at(0).toByteArray().toStdString()),
                 Json::parse(R"({"event": "CHAT_MESSAGE", "content": "ok", "recipient_user_id": 4})"));
        const int raisedBefore = shell.raised;
        Q_EMIT notifier.openChatRequested(device, QStringLiteral("Dr. Lee"));
        QCOMPARE(openChat.size(), 1);
        QCOMPARE(openChat.first().at(0).toString(), QStringLiteral("Dr. Lee"));
        QCOMPARE(shell.raised, raisedBefore + 1);
        ChatNotifier::install(nullptr);
    }

    void closingStopsEverything() {
        auto d = openDashboard(base);
        QTRY_VERIFY(d->connected());
        d->close();
        // Closing aborts the link at once and unhooks it first: its end plans nothing, now or later.
        QVERIFY(!d->channel()->isReconnectPending());
    }
};

MENDORA_TEST_MAIN(DashboardTest)
#include "DashboardTest.moc"
