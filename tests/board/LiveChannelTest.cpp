// JSON texts holding a "#" are plain string literals: moc misreads raw strings that contain one.
#include "board/LiveChannel.h"

#include "FakeHttpServer.h"
#include "FakeWsServer.h"
#include "LiveTestAccess.h"
#include "RecordedEffects.h"
#include "TestEnv.h"
#include "core/Preferences.h"
#include "core/SecretStore.h"
#include "core/Version.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace {
// Time stands still at 14:00 local time until a test changes `at`, so values computed from it
// compare exactly. The frames carry UTC stamps, so expected times are compared after toUTC().
struct ManualClock : Clock {
    QDateTime at = QDateTime(QDate(2025, 3, 3), QTime(14, 0));
    [[nodiscard]] QDateTime now() const override { return at; }
};

// Many tests lean on the order and ids here: rooms[0] is Op 1 with id 1, rooms[1] is Op 2 with id
// 2. Of the three active pages only page 5 can be placed; page 6 names a room that is not listed
// and the third entry is a bare string. Op 2 and Front Desk leave out status and note on purpose
// to exercise absent fields.
const char *kInit =
    "{\"event\":\"INIT\",\"rooms\":[ {\"id\":1,\"name\":\"Op "
    "1\",\"status\":\"patient_seated\",\"status_since\":\"2025-03-03T13:00:00Z\",\"sticky_note\":\"Latex\"}, "
    "{\"id\":2,\"name\":\"Op 2\"},{\"id\":3,\"name\":\"Front Desk\"}], "
    "\"button_types\":[{\"id\":10,\"label\":\"Doctor "
    "Needed\",\"color\":\"#C62828\"},{\"id\":11,\"label\":\"Emergency\",\"color\":\"#D50000\"}], "
    "\"active_pages\":[{\"page_id\":5,\"room\":\"Op 2\",\"type\":\"Doctor Needed\",\"color\":\"#C62828\"}, "
    "{\"page_id\":6,\"room\":\"Nowhere\",\"type\":\"Doctor Needed\"}, \"not an object\"]}";

// The colour comes in as an argument because its "#" may not stand in this raw string. Room and
// type are inserted without JSON escaping, so a quote or backslash in them would make the frame
// malformed.
QString page(int id, const QString &room, const QString &type = QStringLiteral("Doctor Needed")) {
    return QStringLiteral(R"({"event":"PAGE","page_id":%1,"room":"%2","type":"%3","color":"%4",
                              "timestamp":"2025-03-03T14:05:09Z"})")
        .arg(id)
        .arg(room, type, QStringLiteral("#C62828"));
}

} // namespace

// Members are destroyed in reverse order, so the channel, declared last, goes before the board,
// effects and clock that it works with. Keep it last when adding members.
class LiveChannelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<BoardState> boardHolder = std::make_unique<BoardState>();
    // A plain alias of boardHolder for shorter test code; fresh() must set it again whenever it
    // replaces the holder, or it dangles.
    BoardState *board = boardHolder.get();
    std::unique_ptr<RecordedEffects> fx = std::make_unique<RecordedEffects>();
    ManualClock clock;
    TimeContext time{&clock, {}};
    std::unique_ptr<LiveChannel> channel;

    // Rebuilds the whole setup in dependency order: the old channel goes first, while its board
    // and effects still exist. The default address serves tests that feed frames by hand and never
    // connect; a test that calls connectLink() first passes its fake server's URL.
    void fresh(const QString &base = QStringLiteral("http://127.0.0.1:1")) {
        channel.reset();
        boardHolder = std::make_unique<BoardState>();
        board = boardHolder.get();
        // Destroys the old recorder before the new one is constructed; assignment alone would have
        // both alive for a moment.
        fx.reset();
        fx = std::make_unique<RecordedEffects>();
        channel = std::make_unique<LiveChannel>(base, *board, time);
        // Channel and recorder are both new at this point, so they have to be joined again on
        // every rebuild.
        fx->runner.follow(*channel);
    }
    // Hands a frame straight to the channel without a socket, so a test can check the board on the
    // next line instead of waiting for the network.
    void apply(const QString &frame) { LiveTestAccess::receiveFrame(*channel, frame); }
    // The trailing underscore keeps it apart from init(), which Qt Test reserves for the setup
    // before each test.
    void init_() { apply(QString::fromLatin1(kInit)); }

  private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row, so no row sees
    // the preferences, token or board of the one before.
    void init() {
        clearPreferences();
        // Removal from the store is asynchronous. Without the wait, a token left by an earlier
        // test could still turn up in a handshake or a REGISTER.
        QCoro::waitFor(SecretStore::instance().remove(QStringLiteral("md_session_token")));
        Timings &t = time.timings;
        // Reconnects within milliseconds keep the tests that drop the link well inside the default
        // wait of QTRY_COMPARE. The values are set before fresh(), so the channel is built with
        // them.
        t.connectTimeout = 300ms;
        t.reconnectShort = 40ms;
        t.reconnectMedium = 80ms;
        t.reconnectLong = 160ms;
        fresh();
    }
    // Runs after the test function has returned, when its local fake server is already gone; the
    // channel must not live on into the next test's setup.
    void cleanup() { channel.reset(); }

    // Both sockets are open at the server while the channel listens only to the newer one. A page
    // sent through the old one must leave neither a log entry nor a tone.
    void framesOfAnAbandonedConnectionAreIgnored() {
        FakeWsServer server;
        fresh(server.baseUrl());
        channel->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        server.client(0)->sendTextMessage(QString::fromLatin1(kInit));
        QTRY_COMPARE(board->rooms.size(), 3);
        channel->connectLink(); // a new attempt; the first connection is abandoned
        QTRY_COMPARE(server.connectionCount(), 2);
        const int before = board->alertLog().size();
        server.client(0)->sendTextMessage(page(40, QStringLiteral("Op 1")));
        // Nothing can be waited for when a frame is ignored, so the new connection gets a PING and
        // the test waits for its visible result, connected(), before checking that the log is
        // unchanged.
        server.client(1)->sendTextMessage(QStringLiteral(R"({"event":"PING"})"));
        QTRY_VERIFY(channel->connected());
        QCOMPARE(board->alertLog().size(), before);
        QVERIFY(fx->tones.isEmpty());
        QCOMPARE(fx->shell.blinkStops, 1); // live with its first frame: the tray stops blinking

        // The link drops: the tray blinks again while a reconnect is planned.
        const int starts = fx->shell.blinkStarts;
        // Blink starts were counted just before this, so only the drop itself can account for the
        // one extra start checked below.
        server.dropAll();
        QTRY_VERIFY(!channel->connected());
        QCOMPARE(fx->shell.blinkStarts, starts + 1);
    }

    // The token is looked up for each attempt, not once per channel: the first handshake carries
    // tok-1, and the reconnect after the store changed carries tok-2.
    void eachAttemptCarriesTheSessionOfItsTime() {
        QCoro::waitFor(
            SecretStore::instance().write(QStringLiteral("md_session_token"), QStringLiteral("tok-1")));
        FakeWsServer server;
        fresh(server.baseUrl());
        channel->connectLink(); // waits for the keychain, then carries what it holds
        QTRY_COMPARE(server.connectionCount(), 1);
        QCOMPARE(server.client(0)->request().rawHeader("X-MD-Session"), QByteArray("tok-1"));
        // Signed in again meanwhile (the chat's own sign-in): the next attempt takes the new session.
        QCoro::waitFor(
            SecretStore::instance().write(QStringLiteral("md_session_token"), QStringLiteral("tok-2")));
        // Nobody calls connectLink() again here. The channel reconnects by itself after its short
        // delay, and the server goes on counting, so the new connection is client(1).
        server.dropAll();
        QTRY_COMPARE(server.connectionCount(), 2);
        QCOMPARE(server.client(1)->request().rawHeader("X-MD-Session"), QByteArray("tok-2"));
    }

    // Follows one token change along two paths: a second REGISTER on the link that is already
    // open, and the header of the next handshake.
    void anotherSignInOnThisPcRegistersAgainAtOnce() {
        QCoro::waitFor(
            SecretStore::instance().write(QStringLiteral("md_session_token"), QStringLiteral("tok-1")));
        FakeWsServer server;
        fresh(server.baseUrl());
        channel->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        // INIT is what makes the channel send REGISTER, so the server's first received frame is
        // that answer.
        server.client(0)->sendTextMessage(QString::fromLatin1(kInit));
        QTRY_COMPARE(server.received().size(), 1);
        QVERIFY(server.received().at(0).contains(QLatin1String("\"token\":\"tok-1\"")));

        // The chat's own sign-in stored a new session: the open link registers with it, unbroken.
        QCoro::waitFor(
            SecretStore::instance().write(QStringLiteral("md_session_token"), QStringLiteral("tok-2")));
        channel->registerAgain();
        QTRY_COMPARE(server.received().size(), 2);
        const Json again = Json::parse(server.received().at(1).toStdString());
        QCOMPARE(again["event"].get<std::string>(), "REGISTER");
        QCOMPARE(again["token"].get<std::string>(), "tok-2");
        // Still one connection, which proves that the second REGISTER did not come from a
        // reconnect.
        QCOMPARE(server.connectionCount(), 1);
        // And a later reconnect's handshake carries it too.
        server.dropAll();
        QTRY_COMPARE(server.connectionCount(), 2);
        QCOMPARE(server.client(1)->request().rawHeader("X-MD-Session"), QByteArray("tok-2"));
    }

    // Goes through the stages at which a frame can fail. Text that is no JSON or no object does
    // not count as traffic; an object whose event is a number counts but is dropped; a null or
    // unknown event passes and causes a redraw.
    void malformedFrames() {
        QSignalSpy changes(channel.get(), &LiveChannel::boardChanged);
        // ignoreMessage() also asserts: the test fails if the message never comes. Each call
        // covers one message, so it is repeated before the next frame that logs one.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Mendora: dropped malformed WS frame: .+"));
        apply(QStringLiteral("{not json"));
        apply(QStringLiteral("[1,2,3]")); // JSON, not an object: silently dropped
        apply(QStringLiteral("\"PING\""));
        QVERIFY(!LiveTestAccess::link(*channel).lastMessageAt()); // nothing that decoded to an object came
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Mendora: dropped malformed WS frame: .+"));
        apply(QStringLiteral(R"({"event":42})")); // an object, so it counts as traffic, but it is dropped
        QVERIFY(LiveTestAccess::link(*channel).lastMessageAt());
        QCOMPARE(changes.count(), 0);
        apply(QStringLiteral(R"({"event":null,"x":1})")); // an unknown event: a redraw, nothing else
        apply(QStringLiteral(R"({"event":"SOMETHING_NEW"})"));
        QCOMPARE(changes.count(), 2);
    }

    void initFillsTheBoardAndRegisters() {
        QSignalSpy sent(channel.get(), &LiveChannel::frameSent);
        // REGISTER carries the user id, so the preference has to be in place before INIT triggers
        // it.
        Preferences::instance().setInt(QStringLiteral("md_user_id"), 7);
        // This snooze time has no snooze timer behind it, and INIT clears it. In
        // aSnoozeOutlivesAReconnect() a timer for the waiting page exists as well, and there the
        // time survives.
        board->snoozeTimes.insert(2, clock.at);
        init_();
        QCOMPARE(board->rooms.size(), 3);
        QCOMPARE(board->alertTypes.size(), 2);
        QCOMPARE(board->activePages().size(), 1); // the page for an unknown room is dropped
        QCOMPARE(board->activePage(2)->pageId, 5);
        QVERIFY(board->alertLog().isEmpty()); // no log entry, no sound
        QVERIFY(fx->tones.isEmpty());
        QVERIFY(board->snoozeTimes.isEmpty());
        // REGISTER goes out after the INIT handler has returned, hence the wait. No link is open
        // in this test; the signal alone shows the frame.
        QTRY_COMPARE(sent.count(), 1);
        const Json reg = Json::parse(sent.at(0).at(0).toByteArray().toStdString());
        // The keys are collected in iteration order and compared as a list, so this also fixes the
        // order in which REGISTER writes them.
        QStringList keys;
        for (auto it = reg.begin(); it != reg.end(); ++it)
            keys << QString::fromStdString(it.key());
        // No token is stored, so none is sent; the device id is not loaded yet.
        QCOMPARE(keys, (QStringList{"event", "device_id", "device_name", "room_name", "user_id"}));
        // "unknown" stands in until setDeviceId() has been called.
        QCOMPARE(QString::fromStdString(reg["device_id"]), QStringLiteral("unknown"));
        QCOMPARE(QString::fromStdString(reg["room_name"]), QString());
        QCOMPARE(reg["user_id"].get<int>(), 7);
        // The name depends on the machine that runs the test, so only its presence can be checked.
        QVERIFY(!QString::fromStdString(reg["device_name"]).isEmpty());
    }

    // INIT is applied step by step: rooms, alert types, pages, then REGISTER. The colour "red"
    // cannot be read, so the handler stops at the second step; the room is already in place, while
    // the pages and REGISTER never get their turn.
    void initWithUnreadableAlertTypesKeepsTheRooms() {
        QSignalSpy sent(channel.get(), &LiveChannel::frameSent);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Mendora: WS handler error for \"INIT\": .+\n"));
        apply(QStringLiteral(R"({"event":"INIT","rooms":[{"id":1,"name":"Op 1"}],
                                 "button_types":[{"id":1,"label":"Doctor","color":"red"}],
                                 "active_pages":[{"page_id":1,"room":"Op 1"}]})"));
        QCOMPARE(board->rooms.size(), 1);
        QVERIFY(board->alertTypes.isEmpty());
        QVERIFY(board->activePages().isEmpty());
        // A count of zero alone would prove little, because REGISTER is normally sent a moment
        // later; the flag shows that none is pending.
        QVERIFY(!LiveTestAccess::isRegistering(*channel)); // no REGISTER on its way...
        QCOMPARE(sent.count(), 0);                         // ...and none sent
    }

    // The middle row is the telling one: a page for a room that is not on the board is still
    // logged, sounded and spoken, but gets no toast and no active page. An empty room drops the
    // page altogether.
    void pages_data() {
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("onBoard");
        QTest::addColumn<bool>("logged");
        QTest::newRow("a room on the board") << "Op 1" << true << true;
        QTest::newRow("a room not on the board") << "Op 9" << false << true;
        QTest::newRow("an empty room") << "" << false << false;
    }
    void pages() {
        QFETCH(QString, room);
        QFETCH(bool, onBoard);
        QFETCH(bool, logged);
        init_();
        apply(page(41, room));
        // activePage() takes the room's id, not the page's. kInit puts no page in room 1, so one
        // found here can only be page 41.
        QCOMPARE(board->activePage(1) != nullptr, onBoard);
        // Pages that arrive with INIT are not logged, so the count covers only the page just
        // applied.
        QCOMPARE(board->alertLog().size(), logged ? 1 : 0);
        QCOMPARE(fx->tones, logged ? QStringList{"Doctor Needed"} : QStringList());
        QCOMPARE(fx->spoken, logged ? QStringList{"Doctor Needed, " + room} : QStringList());
        QCOMPARE(fx->toasts, onBoard ? QStringList{"Op 1:Doctor Needed"} : QStringList());
        QCOMPARE(fx->shell.raised, logged ? 1 : 0);
        if (logged) {
            const PageAlertPtr p = board->alertLog().front();
            QCOMPARE(p->pageId, 41);
            // The alpha byte comes first: #C62828 without alpha reads as fully opaque, 0xFFC62828.
            QCOMPARE(p->color.rgba(), 0xFFC62828u);
            QCOMPARE(p->timestamp.toUTC().toString(Qt::ISODate), QStringLiteral("2025-03-03T14:05:09Z"));
            QVERIFY(!p->acknowledged);
        }
    }

    // The mode has to be set before the page arrives. When docked, a page alerts the dock and
    // blinks the tray instead of raising the window, as it does in pages().
    void pagesWhileDocked() {
        fx->shell.mode = ViewMode::Docked;
        init_();
        apply(page(42, QStringLiteral("Op 1")));
        QCOMPARE(fx->shell.dockAlerts, 1);
        QCOMPARE(fx->shell.blinkStarts, 1);
        QCOMPARE(fx->shell.raised, 0);
    }

    // A room has one active page, while the log keeps both: page 51 takes the place of 50 on the
    // board, and the ACK for 51 leaves entry 50 unacknowledged.
    void aSecondPageReplacesTheActiveOneAndAckClearsIt() {
        init_();
        apply(page(50, QStringLiteral("Op 1")));
        apply(page(51, QStringLiteral("Op 1"), QStringLiteral("Emergency")));
        QCOMPARE(board->activePage(1)->pageId, 51);
        QCOMPARE(board->alertLog().size(), 2);
        // Snooze timers are kept by page id. This one is set by hand so that the ACK has something
        // to remove.
        board->setSnoozeTimer(51, std::make_unique<QTimer>());
        // The id arrives as the string "51" and still matches page 51. ROOM_STATUS is stricter:
        // roomStatus() shows that it rejects a string id.
        apply(QStringLiteral(R"({"event":"ACK","page_id":"51"})"));
        QVERIFY(!board->activePage(1));
        QVERIFY(!board->hasSnoozeTimer(51));
        QCOMPARE(fx->hiddenToasts, QList<qint64>{51}); // acknowledged on another PC: its toast goes here
        QVERIFY(board->isClearedByServer(51));
        // The newest entry stands at the front, so front() is page 51 and back() is page 50.
        QVERIFY(board->alertLog().front()->acknowledged);
        QVERIFY(!board->alertLog().back()->acknowledged);
        apply(QStringLiteral(R"({"event":"ACK","page_id":999})")); // unknown: nothing changes
        QCOMPARE(board->alertLog().size(), 2);
        QCOMPARE(board->activePage(2)->pageId, 5);
    }

    // A snooze pressed here survives a reconnect while the new board still lists its page.
    void aSnoozeOutlivesAReconnect_data() {
        QTest::addColumn<bool>("stillWaiting");
        QTest::newRow("the page still waits") << true;
        QTest::newRow("cleared while the link was down") << false;
    }
    // The second INIT plays the part of the reconnect. In the second row its page 5 becomes page
    // 9, so Op 2 still has a waiting page but a different one, and the snooze is gone: it belongs
    // to the page, not just to the room.
    void aSnoozeOutlivesAReconnect() {
        QFETCH(bool, stillWaiting);
        init_(); // page 5 waits in Op 2
        const QDateTime until = clock.at.addSecs(300);
        board->snoozeTimes.insert(2, until);
        auto timer = std::make_unique<QTimer>();
        // The address is noted before ownership moves to the board, to tell the same timer from a
        // new one. It is compared only in the row where the timer is kept.
        const QTimer *snooze = timer.get();
        board->setSnoozeTimer(5, std::move(timer));
        QString again = QString::fromLatin1(kInit);
        if (!stillWaiting)
            again.replace(QStringLiteral("\"page_id\":5"), QStringLiteral("\"page_id\":9"));
        apply(again);
        QCOMPARE(board->hasSnoozeTimer(5), stillWaiting);
        if (stillWaiting) {
            QCOMPARE(board->snoozeTimer(5), snooze); // the same timer runs on
            QCOMPARE(board->snoozeTimes.value(2), until);
        } else {
            QVERIFY(board->snoozeTimes.isEmpty());
        }
    }

    void theLiveLinkIgnoresTheSystemProxy() {
        // Qt never proxies loopback, so the server listens on this machine's network address.
        QHostAddress lan;
        // With several network addresses the last IPv4 one wins; any of them will do, as long as
        // it is not loopback.
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                lan = a;
        if (lan.isNull())
            QSKIP("this machine has no network address but loopback, which is never proxied");
        FakeWsServer server(lan);
        // It listens but never accepts or answers, so a link sent through it would hang and the
        // server's connection count would stay at 0.
        QTcpServer deadProxy; // a desktop proxy that never answers
        // Port 0 lets the system choose a free port, which serverPort() then reports.
        deadProxy.listen(QHostAddress::LocalHost, 0);
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadProxy.serverPort()));
        // The channel is built after the proxy is set, so it starts out under the same conditions
        // as on a PC with a system proxy.
        fresh(server.baseUrl());
        channel->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        // The application proxy holds for the whole process, so it is taken back before later
        // tests run; by now the connection is already up.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        server.sendToAll(QStringLiteral(R"({"event":"PING"})"));
        QTRY_VERIFY(channel->connected());
        const QByteArray agent = server.client(0)->request().rawHeader("User-Agent");
        // MENDORA_VERSION is a string literal that is joined to its neighbours at compile time. On
        // failure the header actually received is printed.
        QVERIFY2(agent.startsWith("Mendora/" MENDORA_VERSION " ("), agent.constData());
    }

    // With 201 pages logged, the oldest falls out: page 1 is gone, page 201 is at the front and
    // page 2 at the back. INIT adds nothing to the log, so the numbers come out even.
    void theAlertLogKeeps200() {
        init_();
        for (int i = 1; i <= 201; ++i)
            apply(page(i, QStringLiteral("Op 2")));
        QCOMPARE(board->alertLog().size(), 200);
        QCOMPARE(board->alertLog().front()->pageId, 201);
        QCOMPARE(board->alertLog().back()->pageId, 2);
    }

    // Of four entries, three are logged: 62 too, although its room is not on the board, while the
    // bare 7 is skipped. The whole broadcast makes one tone and one announcement, with no toast
    // and no raised window, unlike single pages.
    void broadcastToAll() {
        init_();
        apply(QStringLiteral("{\"event\":\"BROADCAST_ALL\",\"type\":\"Emergency\",\"color\":\"#D50000\", "
                             "\"pages\":[{\"page_id\":60,\"room\":\"Op 1\"},{\"page_id\":61,\"room\":\"Op "
                             "2\"},{\"page_id\":62,\"room\":\"Gone\"},7]}"));
        QCOMPARE(board->activePage(1)->pageId, 60);
        // Page 61 displaces page 5, which INIT had put in Op 2.
        QCOMPARE(board->activePage(2)->pageId, 61);
        QCOMPARE(board->alertLog().size(), 3);
        QCOMPARE(fx->tones, QStringList{"Emergency"});
        QCOMPARE(fx->spoken, QStringList{"Emergency, all rooms"});
        QVERIFY(fx->toasts.isEmpty());
        QCOMPARE(fx->shell.raised, 0);
    }

    // Each frame leaves its result for the next check, so the order matters: the refused
    // "checkout" updates are recognised by the status that an earlier frame had set.
    void roomStatus() {
        init_();
        const auto since = board->rooms[0].statusSince;
        // By name when there is no id; no sticky note clears the note; no status-since keeps the old one.
        apply(QStringLiteral(R"({"event":"ROOM_STATUS","room":"Op 1","status":"doctor_exam"})"));
        QCOMPARE(board->rooms[0].status, RoomStatus::doctorExam);
        QCOMPARE(board->rooms[0].stickyNote, QString());
        QCOMPARE(board->rooms[0].statusSince, since);
        // A null status means available, not "leave as it is".
        apply(QStringLiteral(R"({"event":"ROOM_STATUS","room_id":2,"status":null,"sticky_note":"Back at 3",
                                 "status_since":"2025-03-03T15:00:00Z"})"));
        QCOMPARE(board->rooms[1].status, RoomStatus::available);
        QCOMPARE(board->rooms[1].stickyNote, QStringLiteral("Back at 3"));
        QCOMPARE(board->rooms[1].statusSince->toUTC().toString(Qt::ISODate),
                 QStringLiteral("2025-03-03T15:00:00Z"));
        apply(QStringLiteral(
            R"({"event":"ROOM_STATUS","room":"op 1","status":"checkout"})")); // exact names only
        QCOMPARE(board->rooms[0].status, RoomStatus::doctorExam);
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^Mendora: WS handler error for \"ROOM_STATUS\": .+"));
        // A string where an integer id belongs makes the handler fail with the message announced
        // above, and the room keeps its status.
        apply(QStringLiteral(R"({"event":"ROOM_STATUS","room_id":"2","status":"checkout"})"));
        QCOMPARE(board->rooms[1].status, RoomStatus::available);
    }

    void notesAndSnoozes() {
        init_();
        // Only the note changes; the status from INIT stays.
        apply(QStringLiteral(R"({"event":"STICKY_NOTE","room_id":1,"note":"Needs X-ray"})"));
        QCOMPARE(board->rooms[0].stickyNote, QStringLiteral("Needs X-ray"));
        QCOMPARE(board->rooms[0].status, RoomStatus::patientSeated);
        apply(QStringLiteral(R"({"event":"SNOOZE","room_id":2,"snooze_until":"2025-03-03T14:10:00Z"})"));
        QVERIFY(board->snoozeTimes.contains(2));
        // A time that cannot be parsed leaves no entry for the room.
        apply(QStringLiteral(R"({"event":"SNOOZE","room_id":3,"snooze_until":"later"})"));
        QVERIFY(!board->snoozeTimes.contains(3));
        // Here the id may be a string: "2" clears the snooze of room 2.
        apply(QStringLiteral(R"({"event":"SNOOZE_CLEAR","room_id":"2"})"));
        QVERIFY(board->snoozeTimes.isEmpty());
    }

    // An empty toast column means that no toast of either kind may appear; replyTo is then unused.
    void chat_data() {
        QTest::addColumn<QString>("me"); // md_username
        QTest::addColumn<int>("myId");   // md_user_id
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("replyTo"); // where a reply to its notification goes
        QTest::newRow("to everyone")
            << "maria" << 3
            << R"({"event":"CHAT","user_id":4,"user_name":"drlee","display_name":"Dr. Lee","message":"Hi","recipient_user_id":0})"
            << "Dr. Lee:Hi"
            << "everyone";
        // The frame has no user id, so the name has to decide: " MARIA " matches maria once
        // trimmed and compared without regard to case.
        QTest::newRow("my own, other case")
            << "maria" << 3 << R"({"event":"CHAT","user_name":" MARIA ","message":"Hi"})"
            << ""
            << "";
        // Recipient 7 equals md_user_id 7, so it is shown, and the reply goes to the sender's id,
        // 4. Without a display name the toast uses user_name.
        QTest::newRow("to me")
            << "maria" << 7
            << R"({"event":"CHAT","user_id":4,"user_name":"drlee","message":"Hi","recipient_user_id":7})"
            << "drlee:Hi"
            << "user:4";
        // A private message without a sender id gives no address for a private reply, so it raises
        // no toast.
        QTest::newRow("to me, the sender unknown")
            << "maria" << 7 << R"({"event":"CHAT","user_name":"drlee","message":"Hi","recipient_user_id":7})"
            << ""
            << "";
        QTest::newRow("to someone else")
            << "maria" << 3
            << R"({"event":"CHAT","user_id":4,"user_name":"drlee","message":"Hi","recipient_user_id":7})"
            << ""
            << "";
        // The string "7" does not count as a recipient. The message is treated as one to everyone,
        // though this user's id is 3.
        QTest::newRow("recipient not an integer")
            << "maria" << 3
            << R"({"event":"CHAT","user_name":"drlee","message":"Hi","recipient_user_id":"7"})"
            << "drlee:Hi"
            << "everyone";
        QTest::newRow("empty message")
            << "maria" << 3 << R"({"event":"CHAT","user_name":"drlee","message":""})"
            << ""
            << "";
        QTest::newRow("no names") << "maria" << 3 << R"({"event":"CHAT","message":"Hi"})"
                                  << "Staff:Hi"
                                  << "everyone";
    }
    void chat() {
        QFETCH(QString, me);
        QFETCH(int, myId);
        QFETCH(QString, event);
        QFETCH(QString, toast);
        QFETCH(QString, replyTo);
        // Both preferences must be set before the frame arrives, since they decide whether the
        // message is one's own or meant for someone else.
        Preferences::instance().setString(QStringLiteral("md_username"), me);
        Preferences::instance().setInt(QStringLiteral("md_user_id"), myId);
        QSignalSpy stream(channel.get(), &LiveChannel::chatEvent);
        apply(event);
        QCOMPARE(stream.count(), 1); // the chat screen hears of every message
        // The spy can be attached after apply() only because the decision comes later through the
        // event loop. The signal comes also when no toast is shown, so every row can wait for it.
        QSignalSpy decided(channel.get(), &LiveChannel::chatToastDecided);
        QVERIFY(decided.wait(2000)); // the toast half runs after the redraw
        QCOMPARE(fx->chatToasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(fx->windowsToasts, toast.isEmpty() ? QStringList() : QStringList{toast + u':' + replyTo});
        QCOMPARE(fx->shell.blinkStarts, toast.isEmpty() ? 0 : 1);
    }

    // Unlike CHAT, these toasts are there as soon as apply() returns, so no wait is needed. The
    // device id must be set first; it is how the channel recognises its own message.
    void directMessages() {
        channel->setDeviceId(QStringLiteral("me-1"));
        QSignalSpy stream(channel.get(), &LiveChannel::chatEvent);
        apply(QStringLiteral(
            R"({"event":"CHAT_MESSAGE","from_device_id":"me-1","from_name":"Me","content":"x"})"));
        QVERIFY(fx->chatToasts.isEmpty()); // our own
        apply(QStringLiteral(
            R"({"event":"CHAT_MESSAGE","from_device_id":"front","from_name":null,"content":"Lunch?"})"));
        // A null from_name falls back to "Staff".
        QCOMPARE(fx->chatToasts, QStringList{"Staff:Lunch?"});
        QCOMPARE(fx->windowsToasts, QStringList{"Staff:Lunch?:device:front"});
        // No device named: the reply goes to the sending user; no sender at all: no toast, since a
        // reply could only go to everyone.
        apply(
            QStringLiteral(R"({"event":"CHAT_MESSAGE","from_user_id":5,"from_name":"Tom","content":"ok"})"));
        apply(QStringLiteral(R"({"event":"CHAT_MESSAGE","from_name":"Who","content":"?"})"));
        QCOMPARE(fx->windowsToasts, (QStringList{"Staff:Lunch?:device:front", "Tom:ok:user:5"}));
        // All four frames reach the chat stream, including our own and the one without a sender;
        // only the toasts are filtered.
        QCOMPARE(stream.count(), 4);
    }

    void aReplyGoesToItsConversation_data() {
        QTest::addColumn<ChatReplyTarget>("to");
        QTest::addColumn<QString>("frame");
        QTest::newRow("a device")
            << ChatReplyTarget::device(QStringLiteral("front"))
            << R"({"event":"CHAT_MESSAGE","content":"on my way","to_device_id":"front"})";
        QTest::newRow("one colleague")
            << ChatReplyTarget::user(4)
            << R"({"event":"CHAT_MESSAGE","content":"on my way","recipient_user_id":4})";
        QTest::newRow("everyone") << ChatReplyTarget::everyone()
                                  << R"({"event":"CHAT_MESSAGE","content":"on my way"})";
    }
    // Sends one reply per kind of target and compares the frame that the server receives. A device
    // is named by to_device_id, a colleague by recipient_user_id, and for everyone neither key is
    // written.
    void aReplyGoesToItsConversation() {
        QFETCH(ChatReplyTarget, to);
        QFETCH(QString, frame);
        FakeWsServer server;
        fresh(server.baseUrl());
        channel->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        // An open socket is not enough: connected() turns true only once a frame has come in.
        server.sendToAll(QStringLiteral(R"({"event":"PING"})"));
        QTRY_VERIFY(channel->connected());
        // The blanks and the line break around the text are there to show that it is trimmed
        // before sending.
        channel->sendChatMessage(QStringLiteral("  on my way \n"), to);
        // Picks out the chat frames, since the server's list may hold others. QTRY_COMPARE calls
        // it anew on each try, so it sees frames that arrive late.
        const auto chats = [&server] {
            QStringList frames;
            for (const QString &received : server.received())
                if (received.contains(QLatin1String("CHAT_MESSAGE")))
                    frames << received;
            return frames;
        };
        QTRY_COMPARE(chats().size(), 1);
        // Compared as written: the keys, their order and their values.
        QCOMPARE(Json::parse(chats().first().toStdString()), Json::parse(frame.toStdString()));
    }

    // The room count tells the steps apart: an unknown id 9 is appended (3 to 4), a known id 1 is
    // replaced in place (still 4), and deleting room 2 leaves 3.
    void configUpdates() {
        init_();
        apply(QStringLiteral(R"({"event":"CONFIG_UPDATE","type":"room","data":{"id":9,"name":"Op 9"}})"));
        QCOMPARE(board->rooms.size(), 4);
        QCOMPARE(board->rooms.back().name, QStringLiteral("Op 9"));
        apply(QStringLiteral(R"({"event":"CONFIG_UPDATE","type":"room","data":{"id":1,"name":"Surgery"}})"));
        QCOMPARE(board->rooms.front().name, QStringLiteral("Surgery")); // replaced in place
        board->snoozeTimes.insert(2, clock.at);
        apply(QStringLiteral(R"({"event":"CONFIG_UPDATE","type":"room_deleted","room_id":2})"));
        QCOMPARE(board->rooms.size(), 3);
        // The waiting page 5 leaves the board together with its room.
        QVERIFY(!board->activePage(2));
        QVERIFY(board->snoozeTimes.contains(2)); // stays, as do log entries
        // This frame has no type; its button_types replace the whole list, so the two from INIT
        // become one.
        apply(QStringLiteral("{\"event\":\"CONFIG_UPDATE\",\"button_types\":[{\"id\":1,\"label\":\"Lab\","
                             "\"color\":\"#000000\"}]}"));
        QCOMPARE(board->alertTypes.size(), 1);
    }

    // The comparison is byte for byte, so key order and spacing count: the offer must equal the
    // frame's text.
    void updateOfferIsKept() {
        QSignalSpy offers(channel.get(), &LiveChannel::updateOfferChanged);
        apply(QStringLiteral(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":"Faster"})"));
        QCOMPARE(offers.count(), 1);
        QCOMPARE(channel->updateOffer(),
                 QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":"Faster"})"));
    }
};

// The test class is declared in this .cpp file with Q_OBJECT, so its .moc file has to be included
// after it; otherwise the test slots would have no meta-object code to link with.
MENDORA_TEST_MAIN(LiveChannelTest)
#include "LiveChannelTest.moc"
