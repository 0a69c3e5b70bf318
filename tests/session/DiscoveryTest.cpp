#include "Discovery.h"

#include "FakeHttpServer.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "net/HttpClient.h"
#include "net/ServerDiscovery.h"
#include "session/ServerConfigController.h"

#include <QCoroTask>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using mendora::server::DiscoveryResponder;
using mendora::server::ServerOptions;

namespace {
const QString kNotFound =
    QStringLiteral("No Mendora server found on this network.\nEnter the server address manually.");

// The probe listens only long enough to be given a free port and closes on return, so nothing
// listens there when the test uses the number.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the asynchronous search to its end and returns the servers found, so a test can treat it as
// a plain call.
QList<DiscoveredServer> searchAt(QList<quint16> ports, std::chrono::milliseconds window = 300ms) {
    return QCoro::waitFor(ServerDiscovery::search(std::move(ports), window));
}

// Each sender's share is raised where a test is not about it: a test searches several times a second.
std::unique_ptr<InProcessServer> namedServer(const QString &name, int answersPerSecond = 20) {
    return std::make_unique<InProcessServer>(std::chrono::minutes(1), [&](ServerOptions &o) {
        o.serverName = name;
        o.discoveryAnswersPerSecond = answersPerSecond;
    });
}

// The port is an int so that a test can write one no server could have, such as 70000. A null
// nonce leaves the key out altogether, which is not the same as an empty one.
QByteArray answerText(const char *id, int port, const char *nonce) {
    nlohmann::json answer{
        {"protocol", "mendora-discovery"}, {"version", 2}, {"id", id}, {"name", "n"}, {"port", port}};
    if (nonce)
        answer["nonce"] = nonce;
    return QByteArray::fromStdString(answer.dump());
}

/// A program on the network posing as the paging server. It learns the real server's id with one
/// query of its own, as anyone can, then answers every query with that id, its own HTTP port and,
/// as told, the query's nonce, none, or one of its own.
class Impostor {
  public:
    enum class Nonce { Echo, Missing, Other };
    Impostor(quint16 httpPort, Nonce nonce) : m_httpPort(httpPort), m_nonce(nonce) {
        // Bound at construction, so port() can go into the search list before the impostor starts
        // answering.
        m_socket.bind(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    [[nodiscard]] QString id() const { return m_id; }

    // Call this before answerQueries(): both read the same socket, and the answering handler would
    // take the server's reply as a query and drop it. Tests that need no real id skip this call
    // and answer as "x".
    bool learnIdOf(quint16 serverPort) {
        const QByteArray nonce = ServerDiscovery::newNonce();
        m_socket.writeDatagram(ServerDiscovery::query(nonce), QHostAddress::LocalHost, serverPort);
        // Waits with the event loop running, since the server asked may live in this same process.
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, 5000))
            return false;
        const QNetworkDatagram answer = m_socket.receiveDatagram();
        const auto server = ServerDiscovery::readAnswer(answer.data(), answer.senderAddress(), nonce);
        if (!server)
            return false;
        m_id = server->id;
        return true;
    }
    void answerQueries() {
        // One signal may stand for several datagrams, so the loop empties the socket. Anything
        // that is not a valid query is passed over and not counted.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram query = m_socket.receiveDatagram();
                const auto nonce = DiscoveryResponder::queryNonce(query.data());
                if (!nonce)
                    continue;
                // Missing also lands on the new nonce here, but it is then replaced by a null
                // pointer and never sent.
                const QByteArray echoed = m_nonce == Nonce::Echo ? *nonce : ServerDiscovery::newNonce();
                m_socket.writeDatagram(answerText(m_id.toUtf8().constData(), m_httpPort,
                                                  m_nonce == Nonce::Missing ? nullptr : echoed.constData()),
                                       query.senderAddress(), quint16(query.senderPort()));
                // Lets a test tell an answer that was refused from one that was never sent.
                ++m_answered;
            }
        });
    }
    [[nodiscard]] int answered() const { return m_answered; }

  private:
    QUdpSocket m_socket;
    quint16 m_httpPort;
    Nonce m_nonce;
    QString m_id = QStringLiteral("x");
    int m_answered = 0;
};

/// Forged senders on loopback: each query from an address of its own, 127.0.x.y but never
/// 127.0.0.1 (the real client's). Sent in bursts the responder reads in full, so the kernel drops
/// none and every one is counted.
void floodFromForgedSenders(DiscoveryResponder &responder, int senders, int queriesEach) {
    const QByteArray query = ServerDiscovery::query(ServerDiscovery::newNonce());
    // The counters run for the responder's whole life, so progress is measured from where they
    // stood.
    const int before = responder.answered() + responder.ignored();
    int sent = 0;
    for (int i = 0; i < senders; ++i) {
        QUdpSocket forged;
        const QHostAddress from(QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250));
        QVERIFY2(forged.bind(from, 0), qPrintable(from.toString()));
        for (int q = 0; q < queriesEach; ++q)
            forged.writeDatagram(query, QHostAddress::LocalHost, responder.port());
        sent += queriesEach;
        // Waits each time the total passes a multiple of 50, and after the last sender. With six
        // queries each, 48 sent goes on (48 is not below 6) and 54 waits (the remainder 4 is).
        if (sent % 50 < queriesEach || i + 1 == senders)
            QTRY_COMPARE(responder.answered() + responder.ignored(), before + sent);
    }
}
} // namespace

/// Auto-Discover on loopback: real paging servers answering the query, the client collecting their
/// answers, the user's pick (of one or of several), impostors, and the probe every picked address
/// still goes through.
class DiscoveryTest : public QObject {
    Q_OBJECT
    TimeContext time;

    /// Presses "Auto-Discover Server" on a fresh address screen and waits until it has finished;
    /// whilePicking runs when the servers found are offered.
    void discover(ServerConfigController &controller, const std::function<void()> &whilePicking = {}) {
        controller.setTimeContext(&time);
        // A known text in the field, so a test can see whether the search changed it.
        controller.setAddress(QStringLiteral("typed"));
        if (whilePicking)
            connect(&controller, &ServerConfigController::serverChoicesChanged, &controller,
                    [&controller, whilePicking] {
                        // The signal also comes when the list is emptied; only a list with servers
                        // in it is an offer.
                        if (!controller.serverChoices().isEmpty())
                            whilePicking();
                    });
        controller.autoDiscover();
        // Checked at once, because the wait below would pass without any search if connecting had
        // never become true.
        QVERIFY(controller.connecting());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 10000);
    }
    static std::optional<QString> storedUrl() { return Preferences::instance().string(PrefKeys::serverUrl); }
    // Queued, so the choice is made from the event loop and not from inside the signal that
    // announces the offer. Index -1 cancels.
    static void pick(ServerConfigController &controller, int index) {
        QMetaObject::invokeMethod(
            &controller, [&controller, index] { controller.chooseServer(index); }, Qt::QueuedConnection);
    }
    // Collects one value from every choice, in the order offered. A role that a choice lacks gives
    // an empty string, so the list keeps its length.
    static QStringList offered(const ServerConfigController &controller, const char *role) {
        QStringList out;
        for (const QVariant &choice : controller.serverChoices())
            out << choice.toMap()[QString::fromLatin1(role)].toString();
        return out;
    }

  private Q_SLOTS:
    // Runs before every test and every data row. The window is set again because one test
    // lengthens it on the shared time settings.
    void init() {
        clearPreferences();
        time.timings.discoveryWindow = 400ms;
    }

    void oneServerIsOfferedAndKeptOnlyWhenPicked() {
        auto server = namedServer(QStringLiteral("Front office PC"));
        QVERIFY(server->started());
        const quint16 port = server->server().port();
        // The closed port stays silent; it must neither end the search nor add an entry.
        const QList<DiscoveredServer> found = searchAt({closedPort(), port});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("Front office PC"));
        QCOMPARE(found[0].address, QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(found[0].id, server->server().discovery()->id());
        QVERIFY(!found[0].disputed);

        // Through the address screen: offered, and nothing kept or probed until the user picks it.
        Preferences::instance().setString(PrefKeys::discoveryPorts,
                                          QStringLiteral(" %1 , nonsense,70000").arg(port));
        // Cancelling comes first because it stores nothing. After a real pick the stored address
        // would make the !storedUrl() check in the next round fail.
        for (const bool picked : {false, true}) {
            ServerConfigController controller;
            QSignalSpy ready(&controller, &ServerConfigController::serverReady);
            bool offeredOne = false;
            discover(controller, [&] {
                // Judged while the offer stands, since the choices are gone again by the time
                // discover() returns.
                offeredOne = offered(controller, "name") == QStringList{"Front office PC"} &&
                             offered(controller, "address") == QStringList{server->baseUrl()} &&
                             offered(controller, "mark") == QStringList{QString()} &&
                             controller.choiceWarning().isEmpty() && !storedUrl() &&
                             controller.address() == u"typed";
                pick(controller, picked ? 0 : -1);
            });
            QVERIFY(offeredOne);
            QVERIFY(controller.serverChoices().isEmpty());
            QCOMPARE(controller.error(), QString());
            if (picked) {
                QCOMPARE(controller.address(), server->baseUrl());
                QCOMPARE(ready.size(), 1);
                QCOMPARE(storedUrl(), server->baseUrl());
            } else { // cancelled: the field as typed, nothing kept, no "not found"
                QCOMPARE(controller.address(), QStringLiteral("typed"));
                QCOMPARE(ready.size(), 0);
                QVERIFY(!storedUrl());
            }
        }
    }

    void serverNameDefaultsToTheHostName() {
        InProcessServer server;
        QVERIFY(server.started());
        const QList<DiscoveredServer> found = searchAt({server.server().port()});
        QCOMPARE(found.size(), 1);
        // The expected name is cut to 64 characters, so the test also holds on a machine with a
        // longer host name.
        QCOMPARE(found[0].name, QSysInfo::machineHostName().left(64));
    }

    void discoveryCanBeTurnedOff() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) { o.discovery = false; });
        QVERIFY(server.started());
        // With discovery off there is no responder object at all, so code using discovery() must
        // expect null.
        QVERIFY(!server.server().discovery());
        QVERIFY(searchAt({server.server().port()}).isEmpty());
    }

    void twoServersGiveAChoiceOfTwo() {
        auto real = namedServer(QStringLiteral("Reception"));
        auto test = namedServer(QStringLiteral("Test server"));
        QVERIFY(real->started() && test->started());
        const QList<DiscoveredServer> found = searchAt({real->server().port(), test->server().port()});
        QCOMPARE(found.size(), 2);
        // The order of answers is not fixed, so the names are sorted before they are compared.
        QStringList names{found[0].name, found[1].name};
        names.sort();
        QCOMPARE(names, (QStringList{"Reception", "Test server"}));
        QVERIFY(!found[0].disputed && !found[1].disputed);

        Preferences::instance().setString(
            PrefKeys::discoveryPorts,
            QStringLiteral("%1,%2").arg(real->server().port()).arg(test->server().port()));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        QString picked;
        discover(controller, [&] {
            // Chosen by name, for the same reason. If the name were missing, the index would be
            // -1: the picked address stays empty, the choice is cancelled and the comparison below
            // fails.
            const int i = int(offered(controller, "name").indexOf(u"Test server"));
            picked = offered(controller, "address").value(i);
            pick(controller, i);
        });
        QCOMPARE(picked, test->baseUrl());
        QCOMPARE(controller.address(), test->baseUrl());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(storedUrl(), test->baseUrl());
    }

    // Anyone can learn the server's id with one query and repeat it from elsewhere: both answers
    // are offered, each marked, and neither is taken.
    void anImpostorRepeatingTheIdIsShownBesideTheServer() {
        auto real = namedServer(QStringLiteral("Reception"));
        QVERIFY(real->started());
        FakeHttpServer impostorHttp;
        // The false server answers HTTP with 200, so a request to it would be received and logged;
        // the empty request log at the end therefore shows that none was made.
        impostorHttp.answerWith(200);
        Impostor impostor(QUrl(impostorHttp.baseUrl()).port(), Impostor::Nonce::Echo);
        // The id has to be learned before the impostor starts to answer queries.
        QVERIFY(impostor.learnIdOf(real->server().port()));
        QCOMPARE(impostor.id(), real->server().discovery()->id());
        impostor.answerQueries();

        Preferences::instance().setString(
            PrefKeys::discoveryPorts,
            QStringLiteral("%1,%2").arg(real->server().port()).arg(impostor.port()));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        QStringList addresses;
        QVariantList disputed;
        QString warning;
        QString spoken;
        discover(controller, [&] {
            // Copied out here for checking later, as cancelling empties the list.
            addresses = offered(controller, "address");
            for (const QVariant &choice : controller.serverChoices())
                disputed << choice.toMap()[QStringLiteral("disputed")];
            warning = controller.choiceWarning();
            spoken = offered(controller, "accessibleName").join(u'|');
            pick(controller, -1);
        });
        // Makes sure the impostor took part; without its answer the test would say nothing about
        // disputes.
        QVERIFY(impostor.answered() >= 1);
        addresses.sort();
        QStringList expected{real->baseUrl(), impostorHttp.baseUrl()};
        expected.sort();
        QCOMPARE(addresses, expected);
        QCOMPARE(disputed, (QVariantList{true, true}));
        QVERIFY(!warning.isEmpty());
        // Two choices, each carrying the sentence once, so screen reader users hear the warning on
        // both.
        QVERIFY2(spoken.count(QStringLiteral("Another address claims to be this same server.")) == 2,
                 qPrintable(spoken));
        QCOMPARE(ready.size(), 0);
        QVERIFY(!storedUrl());
        QCOMPARE(impostorHttp.requestLines().size(), 0); // not even probed
    }

    void answersWithoutThisSearchsNonceAreIgnored_data() {
        QTest::addColumn<int>("nonce");
        // The enum travels as an int, a type the data table knows without registration, and is
        // cast back in the test.
        QTest::newRow("no nonce") << int(Impostor::Nonce::Missing);
        QTest::newRow("another nonce") << int(Impostor::Nonce::Other);
    }
    void answersWithoutThisSearchsNonceAreIgnored() {
        QFETCH(int, nonce);
        FakeHttpServer impostorHttp;
        impostorHttp.answerWith(200);
        Impostor impostor(QUrl(impostorHttp.baseUrl()).port(), Impostor::Nonce(nonce));
        // No id is learned here: the answers carry "x" and must be refused for their nonce alone.
        impostor.answerQueries();
        QVERIFY(searchAt({impostor.port()}).isEmpty());
        QVERIFY(impostor.answered() >= 1); // it did answer: the answers were not taken

        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(impostor.port()));
        ServerConfigController controller;
        bool offeredAny = false;
        discover(controller, [&] {
            offeredAny = true;
            // Cancels an offer that should not have come, so that nothing is picked before the
            // checks below report it.
            pick(controller, -1);
        });
        QVERIFY(!offeredAny);
        QCOMPARE(controller.error(), kNotFound);
        QVERIFY(!storedUrl());
        QCOMPARE(impostorHttp.requestLines().size(), 0);
    }

    void malformedQueriesAreIgnored() {
        // A share of three a second, far below the number of malformed queries sent from one
        // socket.
        auto server = namedServer(QStringLiteral("Reception"), 3);
        QVERIFY(server->started());
        const quint16 port = server->server().port();
        auto *responder = server->server().discovery();
        QVERIFY(responder);

        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
        // Each entry breaks the query in its own way. The nonce with XYZ has the right 32
        // characters but is not all hexadecimal, the one of 80 letters is hexadecimal but too
        // long, and the last datagram is over 600 bytes.
        const QList<QByteArray> malformed{
            "",
            "not json",
            "[1,2]",
            R"({"protocol":"mendora-discovery","version":1,"type":"query"})", // an older client's: no nonce
            R"({"protocol":"mendora-discovery","version":2,"type":"query"})",
            R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":7})",
            R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":"0123abcd"})",
            R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":"0123456789abcdefXYZ0123456789abc"})",
            R"({"protocol":"other","version":2,"type":"query","nonce":"0123456789abcdef0123456789abcdef"})",
            R"({"protocol":"mendora-discovery","version":2,"nonce":"0123456789abcdef0123456789abcdef"})",
            R"({"protocol":"mendora-discovery","version":"2","type":"query","nonce":"0123456789abcdef0123456789abcdef"})",
            QByteArray(R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":")") +
                QByteArray(80, 'a') + "\"}",
            QByteArray(
                R"({"protocol":"mendora-discovery","version":2,"type":"query","nonce":"0123456789abcdef","pad":")") +
                QByteArray(600, 'x') + "\"}"};
        for (const QByteArray &d : malformed)
            sender.writeDatagram(d, QHostAddress::LocalHost, port);
        // Waiting for the full count means every datagram, the empty one too, has been handled
        // before the check that none was answered.
        QTRY_COMPARE(responder->ignored(), malformed.size());
        QCOMPARE(responder->answered(), 0);
        QVERIFY(!sender.hasPendingDatagrams());

        // The same query, well formed, is answered with its nonce.
        const QByteArray nonce = "0123456789abcdef0123456789abcdef";
        // Sent from the same socket. Had the 13 malformed queries used up its share of three, this
        // one would get no answer within the same second.
        sender.writeDatagram(ServerDiscovery::query(nonce), QHostAddress::LocalHost, port);
        QTRY_VERIFY(sender.hasPendingDatagrams());
        const QNetworkDatagram answer = sender.receiveDatagram();
        QVERIFY(ServerDiscovery::readAnswer(answer.data(), answer.senderAddress(), nonce));
        // Holds the answer to a small size, below 512 bytes, nonce and name included.
        QVERIFY(answer.data().size() < 512);
    }

    // The responder's seconds by a clock the test moves: each sender its share, all senders
    // together the shared budget, and the table of senders never larger than that budget.
    void floodOfForgedSendersLeavesARealQueryAnswered_data() {
        QTest::addColumn<int>("senders");
        QTest::addColumn<int>("queriesEach");
        QTest::addColumn<int>("budget");        // answers per second in all; 0: the default
        QTest::addColumn<int>("floodAnswered"); // answers the flood got
        QTest::addColumn<bool>("realAtOnce");   // the real query answered in the flood's second
        // One query from each of 1,100 addresses stays within each share and the default budget,
        // so all are answered and the real client still is.
        QTest::newRow("more forged senders than a 1,024 table held") << 1100 << 1 << 0 << 1100 << true;
        // 150 senders with six queries each send 900; three each are answered, which makes 450,
        // and the other 450 are ignored.
        QTest::newRow("each forged sender over its share") << 150 << 6 << 0 << 150 * 3 << true;
        // Each sender is within its share, but the budget of 100 ends first: 100 answered, 200
        // ignored, and nothing left for the real client in that second.
        QTest::newRow("more than the shared budget") << 300 << 1 << 100 << 100 << false;
    }
    void floodOfForgedSendersLeavesARealQueryAnswered() {
        QFETCH(int, senders);
        QFETCH(int, queriesEach);
        QFETCH(int, budget);
        QFETCH(int, floodAnswered);
        QFETCH(bool, realAtOnce);
        auto server = namedServer(QStringLiteral("Reception"), 3);
        QVERIFY(server->started());
        DiscoveryResponder *responder = server->server().discovery();
        QVERIFY(responder);
        qint64 now = 1'000'000;
        // The clock stands still until the test moves it, so the whole flood falls into one second
        // however long it takes to send.
        responder->setClock([&now] { return now; });
        if (budget > 0)
            responder->setAnswersPerSecondInAll(budget);

        floodFromForgedSenders(*responder, senders, queriesEach);
        QCOMPARE(responder->answered(), floodAnswered);
        QCOMPARE(responder->ignored(), senders * queriesEach - floodAnswered);
        // The number of remembered senders must stay within the budget, or forged addresses could
        // make the table grow without end.
        QVERIFY(responder->senders() <=
                (budget > 0 ? budget : DiscoveryResponder::kDefaultAnswersPerSecondInAll));

        const int ignoredBefore = responder->ignored();
        const QList<DiscoveredServer> found = searchAt({server->server().port()});
        if (realAtOnce) {
            QCOMPARE(found.size(), qsizetype(1));
            QCOMPARE(found[0].address, server->baseUrl());
        } else {
            // The budget is spent for this second: the real queries arrived and were refused ...
            QVERIFY(found.isEmpty());
            // A rise in this count shows that the queries reached the responder and were turned
            // away, not lost on the way.
            QVERIFY(responder->ignored() > ignoredBefore);
            // ... and the next second answers them again.
            now += 1000;
            QCOMPARE(searchAt({server->server().port()}).size(), qsizetype(1));
        }
    }

    // Each row but the first is an answer with one thing wrong, read by a search whose nonce is
    // "00ff".
    void answersFromOtherProgramsAreIgnored_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not JSON") << QByteArray("hello");
        QTest::newRow("other protocol")
            << QByteArray(R"({"protocol":"x","version":2,"id":"a","name":"n","port":80,"nonce":"00ff"})");
        QTest::newRow("older version") << QByteArray(
            R"({"protocol":"mendora-discovery","version":1,"id":"a","name":"n","port":80,"nonce":"00ff"})");
        QTest::newRow("port out of range") << answerText("a", 70000, "00ff");
        QTest::newRow("port as text") << QByteArray(
            R"({"protocol":"mendora-discovery","version":2,"id":"a","name":"n","port":"80","nonce":"00ff"})");
        QTest::newRow("no id") << QByteArray(
            R"({"protocol":"mendora-discovery","version":2,"name":"n","port":80,"nonce":"00ff"})");
        QTest::newRow("no nonce") << answerText("a", 80, nullptr);
        QTest::newRow("another nonce") << answerText("a", 80, "00fe");
        // 255 is the value of hexadecimal 00ff, but the nonce has to be text; a number must not be
        // converted to match.
        QTest::newRow("nonce as a number") << QByteArray(
            R"({"protocol":"mendora-discovery","version":2,"id":"a","name":"n","port":80,"nonce":255})");
    }
    void answersFromOtherProgramsAreIgnored() {
        QFETCH(QByteArray, answer);
        QVERIFY(!ServerDiscovery::readAnswer(answer, QHostAddress::LocalHost, "00ff"));
        // The counterpart to the rows: a complete answer is accepted, so a reader that refused
        // everything would fail.
        const QByteArray good = answerText("a", 8080, "00ff");
        const auto server =
            ServerDiscovery::readAnswer(good, QHostAddress(QStringLiteral("::ffff:192.168.1.20")), "00ff");
        QVERIFY(server);
        QCOMPARE(server->address, QStringLiteral("http://192.168.1.20:8080"));
        QVERIFY(!ServerDiscovery::readAnswer(good, QHostAddress::LocalHost,
                                             QByteArray())); // a search always has one
    }

    void noncesDifferEverySearch() {
        const QByteArray a = ServerDiscovery::newNonce();
        const QByteArray b = ServerDiscovery::newNonce();
        QCOMPARE(a.size(), 32);
        QVERIFY(a != b);
        // Decoding drops characters that are not hexadecimal and encoding writes lower case, so
        // only a clean lower-case nonce comes back unchanged: "AB" would return as "ab". 32 digits
        // are 16 bytes.
        QCOMPARE(QByteArray::fromHex(a).toHex(), a);
        // Takes the client's query through the server's own reader, so the two sides cannot drift
        // apart in format.
        QVERIFY(DiscoveryResponder::queryNonce(ServerDiscovery::query(a)) == std::optional<QByteArray>(a));
    }

    // Answers one by one, as "id@address"; this PC is 192.168.1.20 (and loopback).
    void answersAreMergedByIdAndAddress_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("offered"); // "address" or "address!" when marked
        QTest::newRow("one server, answering twice")
            << QStringList{"a@http://192.168.1.5:8000", "a@http://192.168.1.5:8000"}
            << QStringList{"http://192.168.1.5:8000"};
        QTest::newRow("two servers") << QStringList{"a@http://192.168.1.5:8000", "b@http://192.168.1.6:8000"}
                                     << QStringList{"http://192.168.1.5:8000", "http://192.168.1.6:8000"};
        QTest::newRow("one id from another port")
            << QStringList{"a@http://127.0.0.1:8000", "a@http://127.0.0.1:9000"}
            << QStringList{"http://127.0.0.1:8000!", "http://127.0.0.1:9000!"};
        QTest::newRow("one id from another PC")
            << QStringList{"a@http://192.168.1.5:8000", "b@http://192.168.1.6:8000",
                           "a@http://192.168.1.7:8000"}
            << QStringList{"http://192.168.1.5:8000!", "http://192.168.1.6:8000", "http://192.168.1.7:8000!"};
        QTest::newRow("the server on this PC, by loopback and by its network address")
            << QStringList{"a@http://127.0.0.1:8000", "a@http://192.168.1.20:8000"}
            << QStringList{"http://127.0.0.1:8000"};
        QTest::newRow("this PC and another PC with one id")
            << QStringList{"a@http://127.0.0.1:8000", "a@http://192.168.1.20:8000",
                           "a@http://192.168.1.21:8000"}
            << QStringList{"http://127.0.0.1:8000!", "http://192.168.1.21:8000!"};
    }
    void answersAreMergedByIdAndAddress() {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, offered);
        const QList<QHostAddress> thisPc{QHostAddress(QStringLiteral("192.168.1.20")),
                                         QHostAddress::LocalHost};
        QList<DiscoveredServer> found;
        for (const QString &answer : answers)
            ServerDiscovery::addAnswer(
                found, {answer.section(u'@', 0, 0), QStringLiteral("n"), answer.section(u'@', 1), QString()},
                thisPc);
        QStringList got;
        for (const DiscoveredServer &server : found)
            got << server.address + (server.disputed ? QStringLiteral("!") : QString());
        QCOMPARE(got, offered);
    }

    void namesAreShownOnOneLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Reception"
                               << "Reception";
        // A name is chosen by whoever answers. With the break kept, its second part would look
        // like an address line of the screen; it becomes a space.
        QTest::newRow("a line break posing as an address") << "Reception\nhttp://192.168.1.5:8000"
                                                           << "Reception http://192.168.1.5:8000";
        // The override character would turn the text after it around on screen, so it too becomes
        // a space.
        QTest::newRow("right-to-left override") << QStringLiteral("Front\u202Edesk") << "Front desk";
        QTest::newRow("blank") << " \t "
                               << "Unnamed server";
    }
    void namesAreShownOnOneLine() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ServerConfigController::shownName(name), shown);
    }

    void noServerCompletesWithNoneWithinTheWindow() {
        time.timings.discoveryWindow = 2s; // the real window
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(closedPort()));
        ServerConfigController controller;
        QElapsedTimer took;
        took.start();
        bool offeredAny = false;
        discover(controller, [&] { offeredAny = true; });
        // Twice the window leaves room for a slow machine, yet fails well before the ten seconds
        // that discover() would wait.
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!offeredAny);
        QCOMPARE(controller.error(), kNotFound);
        QCOMPARE(controller.address(), QStringLiteral("typed"));
        QVERIFY(!storedUrl());
    }

    // A picked answer pointing at a port where nothing speaks HTTP: the probe's error, nothing stored.
    void pickedAddressIsProbedBeforeItIsStored() {
        const quint16 deadPort = closedPort();
        // The impostor echoes the nonce, so its answer is valid and is offered; only the HTTP port
        // it names is dead.
        Impostor impostor(deadPort, Impostor::Nonce::Echo);
        impostor.answerQueries();
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(impostor.port()));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        discover(controller, [&controller] { pick(controller, 0); });
        // The picked address stays in the field beside the error, so the user sees what failed,
        // but it is not stored and serverReady is not sent.
        QCOMPARE(controller.address(), QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
        QCOMPARE(controller.error(), QStringLiteral("Cannot reach server: Connection refused"));
        QCOMPARE(ready.size(), 0);
        QVERIFY(!storedUrl());
    }
};

MENDORA_TEST_MAIN(DiscoveryTest)
#include "DiscoveryTest.moc"
