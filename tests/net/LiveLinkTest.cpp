/*
 * Drives a LiveLink through connecting, failing, reconnecting and closing, against fake servers on
 * the local machine. init() shortens the timings and fresh() builds a link with spies on its up
 * and down signals and a handler that collects event names. Time comes from a clock the tests move
 * by hand, so the watchdog is checked without waiting, while connects and back-off run in real
 * milliseconds on the event loop. Where a state can't be reached through a server alone,
 * LiveTestAccess calls into the link directly.
 */
#include "net/LiveLink.h"

#include "FakeHttpServer.h"
#include "FakeWsServer.h"
#include "LiveTestAccess.h"
#include "TestEnv.h"

#include <QTcpServer>

using namespace std::chrono_literals;

namespace {
// Time stands still until a test assigns to at, so a time stamp taken by the link can be compared
// for equality.
struct ManualClock : Clock {
    QDateTime at = QDateTime(QDate(2025, 3, 3), QTime(14, 0));
    [[nodiscard]] QDateTime now() const override { return at; }
};

/// A port that nothing listens on.
quint16 closedPort() {
    // Port 0 lets the system choose a free port. The probe is destroyed on return and stops
    // listening, so a connect to the returned number is refused at once and does not have to time
    // out.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

/// The WebSocket link on its own: addresses, back-off, the connect timeout, keep-alives, the watchdog
/// and closing. What the events do is the board's (LiveChannelTest, BoardReducerTest).
class LiveLinkTest : public QObject {
    Q_OBJECT
    ManualClock clock;
    // Points at clock, which is declared first and therefore destroyed after both this and link.
    TimeContext time{&clock, {}};
    std::unique_ptr<LiveLink> link;
    std::unique_ptr<QSignalSpy> ups, downs;
    QStringList events; // every event the link handed on

    // Replaces the link and starts its records again from nothing. The spies go before the old
    // link does, so they catch nothing from its destruction, and the new ones are attached before
    // a test can connect. A test that needs a server calls this again with the server's address,
    // which drops the link that init() made.
    void fresh(const QString &base = QStringLiteral("http://127.0.0.1:1")) {
        ups.reset();
        downs.reset();
        link = std::make_unique<LiveLink>(base, time);
        ups = std::make_unique<QSignalSpy>(link.get(), &LiveLink::linkUp);
        downs = std::make_unique<QSignalSpy>(link.get(), &LiveLink::linkDown);
        events.clear();
        link->setEventHandler([this](const QString &event, const Json &) { events << event; });
    }

  private Q_SLOTS:
    void init() {
        // Set before fresh() builds the link, so the link starts with these values. They keep the
        // ratio 1:2:4 of the real delays but take milliseconds, which lets ten attempts run in
        // about a second.
        time.timings.connectTimeout = 300ms;
        time.timings.reconnectShort = 40ms;
        time.timings.reconnectMedium = 80ms;
        time.timings.reconnectLong = 160ms;
        fresh();
    }
    void cleanup() {
        ups.reset();
        downs.reset();
        link.reset();
    }

    void addresses_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("ws");
        QTest::newRow("http") << "http://192.168.1.100:8000"
                              << "ws://192.168.1.100:8000/ws";
        QTest::newRow("https") << "https://pager.example:443"
                               << "wss://pager.example:443/ws";
        QTest::newRow("upper case left alone") << "HTTP://a:1"
                                               << "HTTP://a:1/ws";
        QTest::newRow("http only at the start") << "x-http://a"
                                                << "x-http://a/ws";
    }

    void addresses() {
        QFETCH(QString, base);
        QFETCH(QString, ws);
        QCOMPARE(LiveLink::wsUrl(base), ws);
        QCOMPARE(LiveLink::httpUrl(base), base);
    }

    void backOffDelays_data() {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("ms");
        // The rows fit one rule: a base delay plus the seed modulo half the base plus one.
        // Attempts 0 to 2 use 2000 ms, 3 to 7 use 4000 ms and from 8 on 8000 ms. At the short step
        // the jitter runs from 0 to 1000, so seed 1000 gives 3000 ms and seed 1001 wraps to 0 and
        // gives 2000 ms.
        QTest::newRow("first, no jitter") << 0 << quint64(0) << 2000;
        QTest::newRow("third, largest jitter") << 2 << quint64(1000) << 3000;
        QTest::newRow("jitter wraps") << 1 << quint64(1001) << 2000;
        QTest::newRow("fourth") << 3 << quint64(7) << 4007;
        QTest::newRow("eighth, largest jitter") << 7 << quint64(2000) << 6000;
        // 123456 modulo 4001 is 3426, so the delay is 11426 ms. The row after it shows that the
        // base stops growing, at 12000 ms with the largest jitter.
        QTest::newRow("ninth") << 8 << quint64(123456) << 8000 + 123456 % 4001;
        QTest::newRow("hundredth") << 99 << quint64(4000) << 12000;
    }

    void backOffDelays() {
        QFETCH(int, attempts);
        QFETCH(quint64, seed);
        QFETCH(int, ms);
        QCOMPARE(LiveLink::reconnectDelay(attempts, seed, Timings()).count(), ms); // the real durations
    }

    void refusedConnectsBackOffWithoutEnd() {
        fresh(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        // A fixed seed makes the delays exact. 5 is smaller than half of the shortest base, 20 ms,
        // so it is added unchanged at all three steps.
        link->setJitterSeed(5);
        QList<qint64> delays;
        QList<int> attempts;
        QSignalSpy changes(link.get(), &LiveLink::reconnectAttemptsChanged);
        link->connectLink();
        // One round per failed attempt. The count is already raised when the signal arrives, while
        // the delay was chosen from the count before it: attempt count 1 goes with the delay for
        // 0, 45 ms. That is why the 80 ms step first shows at count 4.
        while (delays.size() < 10) {
            QVERIFY(changes.wait(3000));
            attempts << link->reconnectAttempts();
            delays << link->pendingReconnectDelay().count();
            QVERIFY(!link->connected());
        }
        QCOMPARE(attempts, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // 40 ms ×3, 80 ms ×5, then 160 ms, each with its share of the same jitter H = 5.
        QCOMPARE(delays, (QList<qint64>{45, 45, 45, 85, 85, 85, 85, 85, 165, 165}));
        QCOMPARE(downs->count(), 10); // the tray blinks from each of these
    }

    void aConnectThatBringsNoFrameTimesOut() {
        FakeHttpServer silent; // accepts the connection, never answers the handshake
        silent.answerWith(0);
        fresh(silent.baseUrl());
        QSignalSpy changes(link.get(), &LiveLink::reconnectAttemptsChanged);
        link->connectLink();
        // The 300 ms connect timeout has to end the attempt, since the server neither refuses nor
        // answers. The 3 s here is only an upper limit for the wait.
        QVERIFY(changes.wait(3000));
        QCOMPARE(link->reconnectAttempts(), 1);
        QVERIFY(link->isReconnectPending());
    }

    void firstFrameMakesTheLinkLiveAndPingIsAnswered() {
        FakeWsServer server;
        fresh(server.baseUrl());
        link->setDeviceId(QStringLiteral("dev-1"));
        link->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        // An accepted connection is not enough to count as connected. The state changes with the
        // first frame, which is the PING sent below.
        QVERIFY(!link->connected());
        server.sendToAll(QStringLiteral(R"({"event":"PING"})"));
        QTRY_VERIFY(link->connected());
        QCOMPARE(link->reconnectAttempts(), 0);
        QCOMPARE(ups->count(), 1);
        // value(0) gives an empty string while nothing has been received, so the comparison can be
        // repeated until the PONG arrives. The text must match exactly, including the order of its
        // keys.
        QTRY_COMPARE(server.received().value(0), QStringLiteral(R"({"event":"PONG","device_id":"dev-1"})"));

        // The server goes away: the link is given up and a reconnect is planned.
        server.dropAll();
        QTRY_VERIFY(!link->connected());
        QCOMPARE(link->reconnectAttempts(), 1);
        // connectionCount() still includes the dropped connection, so 2 means that one new
        // connection has come in.
        QTRY_COMPARE(server.connectionCount(), 2); // and the reconnect comes
    }

    void theHandshakeCarriesTheSession() {
        FakeWsServer server;
        fresh(server.baseUrl());
        link->connectLink(); // nobody signed in yet: no header at all
        QTRY_COMPARE(server.connectionCount(), 1);
        QVERIFY(!server.client(0)->request().hasRawHeader("X-MD-Session"));
        link->setSessionToken(QStringLiteral("tok-5"));
        // The headers of the first handshake are already sent, so a token set later can only show
        // on a new connection. retryNow() makes one without waiting for a failure, and it appears
        // as client 1.
        link->retryNow(); // every attempt from now on carries it
        QTRY_COMPARE(server.connectionCount(), 2);
        QCOMPARE(server.client(1)->request().rawHeader("X-MD-Session"), QByteArray("tok-5"));
    }

    void watchdogRedoesASilentLink() {
        FakeWsServer server;
        fresh(server.baseUrl());
        link->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        server.sendToAll(QStringLiteral(R"({"event":"PING"})"));
        QTRY_VERIFY(link->connected());
        // The stamp comes from the injected clock, so moving clock.at is enough to make the link
        // look silent to the watchdog.
        QCOMPARE(link->lastMessageAt(), std::optional<QDateTime>(clock.at));
        clock.at = clock.at.addSecs(70);
        link->watchdogTick();
        QVERIFY(link->connected()); // 70 s is still within the limit
        // One more second makes 71 s and crosses the limit. The tick then drops the link, clears
        // the time of the last message and plans a reconnect, counted as attempt 1.
        clock.at = clock.at.addSecs(1);
        link->watchdogTick();
        QVERIFY(!link->connected());
        QVERIFY(!link->lastMessageAt());
        QVERIFY(link->isReconnectPending());
        QCOMPARE(link->reconnectAttempts(), 1);
    }

    void closedChannelIgnoresEverything() {
        FakeWsServer server;
        fresh(server.baseUrl());
        link->connectLink();
        QTRY_COMPARE(server.connectionCount(), 1);
        // From here the link must stay down. The INIT frame sent next must not reach the handler,
        // and a reconnect asked for directly must not be planned, or a closed link would come back
        // by itself.
        link->close();
        server.sendToAll(QStringLiteral(R"({"event":"INIT","rooms":[],"button_types":[]})"));
        LiveTestAccess::scheduleReconnect(*link);
        QVERIFY(!link->isReconnectPending());
        // Once the server has seen the link end, nothing more can arrive on it.
        QTRY_COMPARE(server.client(0)->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(events.isEmpty());
        QCOMPARE(server.connectionCount(), 1);
    }

    void eventsAreHandedOnOnceParsed() {
        // Has to come before the frame that causes the message. It covers one matching message and
        // fails the test if none comes, so the two calls here prove that exactly the broken text
        // and the numeric event are logged as malformed.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Mendora: dropped malformed WS frame: .+"));
        LiveTestAccess::receiveFrame(*link, QStringLiteral("{not json"));
        LiveTestAccess::receiveFrame(*link,
                                     QStringLiteral("[1,2,3]")); // JSON, not an object: silently dropped
        // Neither the unparsable text nor the array counts as a sign of life. The object with a
        // numeric event does, although it is not handed on either.
        QVERIFY(!link->lastMessageAt());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Mendora: dropped malformed WS frame: .+"));
        LiveTestAccess::receiveFrame(
            *link, QStringLiteral(R"({"event":42})")); // traffic for the watchdog, but dropped
        QCOMPARE(link->lastMessageAt(), std::optional<QDateTime>(clock.at));
        LiveTestAccess::receiveFrame(*link,
                                     QStringLiteral(R"({"event":"PING"})")); // answered here, not handed on
        LiveTestAccess::receiveFrame(*link, QStringLiteral(R"({"x":1})"));
        LiveTestAccess::receiveFrame(*link, QStringLiteral(R"({"event":"PAGE","page_id":3})"));
        // An object without an event is handed on under an empty name, which gives the first
        // entry. PING is missing from the list because the link deals with it itself.
        QCOMPARE(events, (QStringList{"", "PAGE"}));
    }
};

MENDORA_TEST_MAIN(LiveLinkTest)
#include "LiveLinkTest.moc"
