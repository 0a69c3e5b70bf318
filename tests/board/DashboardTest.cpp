/*
 * Tests the DashboardController without any QML: openDashboard takes it through the steps a window
 * would, and the tests then call its methods and watch its signals, its room model, the stored
 * preferences and the frames it sends. One server in this process serves all the tests, so what a
 * test changes there stays for the next one, while init resets the local settings and signs in
 * again. Most results come back over the network and are awaited with QTRY; a plain check right
 * after a call means that the effect must be immediate. FakeShell records blinking and raising of
 * the window in place of a real desktop.
 */
#include "FakeShell.h"
#include "InProcessServer.h"
#include "LiveTestAccess.h"
#include "TestEnv.h"
#include "board/DashboardController.h"
#include "chat/ChatNotifier.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Timings.h"
#include "net/HttpClient.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QWebSocket>

// Rooms, notes and pages live on the shared server. A test that counts pages must clear its own,
// as liveBoardThroughTheController does, or allow for those already waiting.
class DashboardTest : public QObject {
    Q_OBJECT
    Preferences &prefs = Preferences::instance();
    std::unique_ptr<InProcessServer> server;
    FakeShell shell;
    // Taken once and used by all the tests, so the server has to come back on the same address
    // after a restart.
    QString base;

    // Each controller gets a pointer to this, so it must outlive them; it does, since the
    // controllers are local to the tests. Being shared, a timing changed by one test has to be put
    // back.
    TimeContext time;

    std::unique_ptr<DashboardController> openDashboard(const QString &url) {
        auto d = std::make_unique<DashboardController>();
        // The time context and the address are set before open, which starts the work that uses
        // them. No window draws here, so the first frame is reported by hand. The controller comes
        // back still connecting: callers must wait for the state they need.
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
        // Removed by name in addition to the general clearing, so that each test begins without a
        // device id. The sign-in comes last because it stores the user in the preferences that
        // were just cleared.
        prefs.remove(QStringLiteral("device_id"));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
    }
    void cleanupTestCase() { server.reset(); }

    void deviceIdIsCreatedOnceAndKept() {
        QString first;
        {
            // The first controller is gone before the second opens, so the second can know the id
            // only from storage.
            auto d = openDashboard(base);
            QTRY_VERIFY(!d->deviceId().isEmpty());
            first = d->deviceId();
        }
        // The form of a random UUID: the third group starts with the version digit 4 and the
        // fourth with 8, 9, a or b, which marks the variant.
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
        // Watches the model for the rest of the test and fails it when a change is signalled in a
        // way that breaks Qt's model rules.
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

        // Counts answers over the whole test: the page makes it 1 and the acknowledgement 2, so
        // the second wait cannot be met by the first answer.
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
        // Shortens the wait before a reconnect to 100 ms and puts the old value back when the test
        // ends, also when a check fails half-way.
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
        // The controller is not told the address again; it has to find the server through its own
        // reconnect.
        QVERIFY(server->restart());
        QTRY_VERIFY(d->connected()); // "Live"
        QTRY_COMPARE(d->roomCount(), 8);
        QCOMPARE(d->activeCount(), 1); // the waiting page is still waiting
        QVERIFY(d->rooms()->index(1, 0).data(RoomListModel::AlertingRole).toBool());
        // A page waits at both checks, yet the shell blinks while the link is down and no longer
        // once it is back.
        QVERIFY(!shell.blinking);
    }

    void savingBlanksClearsTheNote() {
        auto d = openDashboard(base);
        QTRY_COMPARE(d->roomCount(), 8);
        // Row 6 is the Lab. Later reads ask the model for a new index, since a QModelIndex is not
        // meant to be kept across changes.
        const QModelIndex lab = d->rooms()->index(6, 0);
        const int roomId = lab.data(RoomListModel::RoomIdRole).toInt();
        d->saveNote(roomId, QStringLiteral("\n  Bring the spare curing light  "));
        QTRY_COMPARE(d->rooms()->index(6, 0).data(RoomListModel::NoteRole).toString(),
                     QStringLiteral("Bring the spare curing light"));
        // Three blanks are trimmed to nothing, which removes the note. The note saved before makes
        // the next check count: an empty text can appear only after the change has come through.
        d->saveNote(roomId, QStringLiteral("   "));
        QTRY_COMPARE(d->rooms()->index(6, 0).data(RoomListModel::NoteRole).toString(), QString());
    }

    void switchServer_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("switches");
        // The {base} mark is replaced in the test by the running server's address. The second row
        // becomes that address with blanks around it and must count as the same server once
        // trimmed.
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
        // No wait follows: the new address is stored and the signal sent within the call, without
        // first asking whether a server answers there.
        QCOMPARE(opened.count(), switches ? 1 : 0);
        QCOMPARE(prefs.getString(QStringLiteral("server_url")), switches ? typed.trimmed() : base);
    }

    void switchUserClearsTheSession() {
        // Gives each key a known value first, so that finding it gone afterwards proves it was
        // removed and not simply never set.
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
        // Clearing involves the secret store and may end later, hence the wait. The checks after
        // it also fix the order: by the time sign-in is requested, the preferences and the token
        // must already be gone.
        QTRY_COMPARE(signIn.count(), 1);
        QCOMPARE(signIn.front().front().toString(), base);
        for (const char *key : {"md_username", "md_display_name", "md_user_id", "md_room_id", "md_room_name"})
            QVERIFY2(!prefs.contains(QString::fromLatin1(key)), key);
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read(QStringLiteral("md_session_token"))), QString());
        QCOMPARE(prefs.getString(QStringLiteral("device_id")), device); // kept for good
    }

    void resumingWithTheLinkDownConnectsAtOnce() {
        // Port 0 lets the system choose a free port. The probe then closes, which leaves an
        // address where nothing is expected to listen, so connecting to it fails.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        auto d = openDashboard(closed);
        // The first attempt has failed by now and the next one is planned; only in this state
        // should a resume bring the attempt forward.
        QTRY_VERIFY(LiveTestAccess::link(*d->channel()).isReconnectPending());
        const int generation = LiveTestAccess::link(*d->channel()).generation();
        // Sends the application's own signal by name, as if it had come to the front. The slots
        // run within the call, so the generation can be compared at once: one higher means exactly
        // one new attempt.
        QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QCOMPARE(LiveTestAccess::link(*d->channel()).generation(), generation + 1);

        auto live = openDashboard(base);
        QTRY_VERIFY(live->connected());
        const int liveGeneration = LiveTestAccess::link(*live->channel()).generation();
        QMetaObject::invokeMethod(qApp, "applicationStateChanged",
                                  Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QCOMPARE(LiveTestAccess::link(*live->channel()).generation(),
                 liveGeneration); // a live link is left alone
    }

    void aNotificationReplyGoesBackOverTheLiveLink() {
        // Shows nothing; the test plays the part of the desktop by sending the notifier's signals
        // itself.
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
        // Two replies were given but one frame is expected, and its text is that of the second, so
        // the blank one was dropped.
        QTRY_COMPARE(sent.size(), 1);
        // Compared as parsed JSON, so the order of the keys and the spacing do not matter. A
        // device target becomes to_device_id; the user target below becomes recipient_user_id.
        QCOMPARE(
            Json::parse(sent.first().at(0).toByteArray().toStdString()),
            Json::parse(R"({"event": "CHAT_MESSAGE", "content": "on my way", "to_device_id": "dev-7"})"));
        Q_EMIT notifier.replied(ChatReplyTarget::user(4), QStringLiteral("ok")); // to one colleague
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(Json::parse(sent.at(1).at(0).toByteArray().toStdString()),
                 Json::parse(R"({"event": "CHAT_MESSAGE", "content": "ok", "recipient_user_id": 4})"));
        // The shell is shared by all the tests, so its count is compared with the value just
        // before and not with a fixed number.
        const int raisedBefore = shell.raised;
        Q_EMIT notifier.openChatRequested(device, QStringLiteral("Dr. Lee"));
        QCOMPARE(openChat.size(), 1);
        QCOMPARE(openChat.first().at(0).toString(), QStringLiteral("Dr. Lee"));
        QCOMPARE(shell.raised, raisedBefore + 1);
        ChatNotifier::install(nullptr);
    }

    void aReplyToADirectLineReachesOnlyItsTwoPeople() {
        // Maria's PC, with a notifier that keeps what it was asked to show.
        struct KeepingNotifier : ChatNotifier {
            QList<ChatReplyTarget> shown;
            void showChatNotification(const QString &, const QString &, const ChatReplyTarget &to) override {
                shown << to;
            }
        } notifier;
        ChatNotifier::install(&notifier);
        // Takes the notifier out however the test ends, since a failed check returns early. It is
        // declared after the notifier and before the controller, so at the end the controller goes
        // first, then the installation, then the notifier.
        const auto uninstall = qScopeGuard([] { ChatNotifier::install(nullptr); });
        // Replaces the front desk sign-in from init, so the stored user id used below is this
        // user's.
        QVERIFY(!server->signInAs(QStringLiteral("maria"), QStringLiteral("3333")).isEmpty());
        auto d = openDashboard(base);
        QTRY_VERIFY(d->connected());

        // Dr. Patel's and Dr. Lee's links, and a stranger's, straight to the server.
        struct Link {
            QWebSocket socket;
            QList<Json> frames;
            // The handler keeps a pointer to this object, so a Link has to stay where it was
            // built. An empty token sends no session header, which is how the stranger connects.
            explicit Link(const QString &url, const QString &token) {
                QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                                 [this](const QString &t) { frames << Json::parse(t.toStdString()); });
                QNetworkRequest request{QUrl(url)};
                if (!token.isEmpty())
                    request.setRawHeader("X-MD-Session", token.toUtf8());
                socket.open(request);
            }
            // Without a message it counts all frames of that event. A key missing from a frame
            // reads as an empty text, so frames of any shape can be searched.
            [[nodiscard]] int count(const char *event, const char *message = nullptr) const {
                return int(std::count_if(frames.begin(), frames.end(), [&](const Json &f) {
                    return f.value("event", "") == event && (!message || f.value("message", "") == message);
                }));
            }
        };
        // Replacing the first four letters turns the http scheme into ws and leaves the rest as it
        // is; the copy keeps base unchanged.
        const QString ws = QString(base).replace(0, 4, QStringLiteral("ws")) + QStringLiteral("/ws");
        // Logs in over plain HTTP and waits for the answer. The preferences are not touched, so
        // the controller's own user stays signed in.
        const auto login = [this](const char *name, const char *pin) {
            HttpRequest request;
            request.method = "POST";
            request.url = QUrl(base + QStringLiteral("/users/login"));
            request.headers = {{"Content-Type", "application/json"}};
            request.body = QByteArray::fromStdString(Json{{"username", name}, {"pin", pin}}.dump());
            const Json answer = Json::parse(
                QCoro::waitFor(HttpClient::instance().send(std::move(request))).body.toStdString());
            return std::pair{QString::fromStdString(answer["token"].get<std::string>()),
                             answer["id"].get<qint64>()};
        };
        const auto [patelToken, patelId] = login("drpatel", "1111");
        const QString leeToken = login("drlee", "2222").first;
        Link patel(ws, patelToken), lee(ws, leeToken), stranger(ws, QString());
        // An INIT frame shows that the server has accepted the session. The stranger gets none, so
        // for that link the open socket is all there is to wait for.
        QTRY_VERIFY(patel.count("INIT") == 1 && lee.count("INIT") == 1);
        QTRY_VERIFY(stranger.socket.state() == QAbstractSocket::ConnectedState);

        HttpRequest direct;
        direct.method = "POST";
        direct.url = QUrl(base + QStringLiteral("/chat/send"));
        direct.headers = {{"Content-Type", "application/json"}, {"X-MD-Session", patelToken.toUtf8()}};
        direct.body = QByteArray::fromStdString(Json{
            {"message", "pt in chair"},
            {"recipient_user_id", prefs.getInt(QStringLiteral("md_user_id"),
                                               -1)}}.dump());
        QCOMPARE(QCoro::waitFor(HttpClient::instance().send(std::move(direct))).status, 200);
        QTRY_COMPARE(notifier.shown.size(), 1);
        // The reply target is the person who wrote and not the recipient, or an answer would go
        // back to the user who typed it.
        QCOMPARE(notifier.shown.first(), ChatReplyTarget::user(patelId));

        Q_EMIT notifier.replied(notifier.shown.first(), QStringLiteral("on my way"));
        QTRY_COMPARE(patel.count("CHAT", "on my way"), 1);
        const Json reply = *std::find_if(patel.frames.begin(), patel.frames.end(),
                                         [](const Json &f) { return f.value("message", "") == "on my way"; });
        QCOMPARE(reply["user_name"].get<std::string>(), std::string("maria"));
        QCOMPARE(reply["recipient_user_id"].get<qint64>(), patelId);
        // A line to everyone after it: once Dr. Lee has that, he would have had the reply too.
        lee.socket.sendTextMessage(QStringLiteral(R"({"event":"CHAT_MESSAGE","content":"all clear"})"));
        QTRY_COMPARE(lee.count("CHAT", "all clear"), 1);
        QCOMPARE(lee.count("CHAT", "on my way"), 0);
        QCOMPARE(lee.count("CHAT", "pt in chair"), 0);
        stranger.socket.sendTextMessage(QStringLiteral(R"({"event":"CHAT_MESSAGE","content":"x"})"));
        QTRY_COMPARE(stranger.count("ERROR"), 1); // answered: all sent to it before has arrived
        // The refusal is the one frame this link ever received: no INIT, neither private line, and
        // not the line to everyone either.
        QCOMPARE(stranger.frames.size(), 1);
    }

    void anEndedSessionGoesBackToSignIn() {
        QVERIFY(!server->signInAs(QStringLiteral("tom"), QStringLiteral("4444")).isEmpty());
        auto d = openDashboard(base);
        // The link must be live before the PIN is set, so that the session ends under a running
        // dashboard and not before it opens.
        QTRY_VERIFY(d->connected());
        QSignalSpy signIn(d.get(), &DashboardController::openSignIn);
        // An administrator sets Tom's PIN again: every session of his ends.
        HttpRequest pin;
        pin.method = "PUT";
        pin.url = QUrl(base +
                       QStringLiteral("/admin/users/%1").arg(prefs.getInt(QStringLiteral("md_user_id"), -1)));
        pin.headers = {{"Content-Type", "application/json"},
                       {"X-MD-Admin", server->server().adminToken().toUtf8()}};
        // The same PIN as before is enough: setting it ends the sessions even though its value
        // does not change, and later sign-ins with it keep working.
        pin.body = R"({"pin":"4444"})";
        QCOMPARE(QCoro::waitFor(HttpClient::instance().send(std::move(pin))).status, 200);
        // Nothing is called on the controller here; it has to learn from the server that the
        // session is over, and then clear the user and the token before asking for sign-in.
        QTRY_COMPARE(signIn.size(), 1);
        QCOMPARE(signIn.first().at(0).toString(), base);
        QVERIFY(!prefs.contains(QStringLiteral("md_username")));
        QCOMPARE(QCoro::waitFor(SecretStore::instance().read(QStringLiteral("md_session_token"))), QString());
    }

    void closingStopsEverything() {
        auto d = openDashboard(base);
        QTRY_VERIFY(d->connected());
        // After a lost link the controller plans a new attempt, as the resume test shows. A
        // deliberate close must not, or a closed dashboard would connect again.
        d->close();
        // Closing aborts the link at once and unhooks it first: its end plans nothing, now or later.
        QVERIFY(!LiveTestAccess::link(*d->channel()).isReconnectPending());
    }
};

MENDORA_TEST_MAIN(DashboardTest)
#include "DashboardTest.moc"
