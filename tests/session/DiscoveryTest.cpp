#include "FakeHttpServer.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "Discovery.h"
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

using namespace std::chrono_literals;
using mendora::server::ServerOptions;

namespace {
const QString kNotFound = QStringLiteral("No Mendora server found on this network.\nEnter the server address manually.");

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QList<DiscoveredServer> searchAt(QList<quint16> ports, std::chrono::milliseconds window = 300ms) {
    return QCoro::waitFor(ServerDiscovery::search(std::move(ports), window));
}

std::unique_ptr<InProcessServer> namedServer(const QString &name, int answersPerSecond = 4) {
    return std::make_unique<InProcessServer>(std::chrono::minutes(1), [&](ServerOptions &o) {
        o.serverName = name;
        o.discoveryAnswersPerSecond = answersPerSecond;
    });
}
} // namespace

/// Auto-Discover on loopback: real paging servers answering the query, the client collecting their
/// answers, the user's pick among several, and the probe every found address still goes through.
class DiscoveryTest : public QObject {
    Q_OBJECT
    TimeContext time;

    /// Presses "Auto-Discover Server" on a fresh address screen and waits until it has finished.
    void discover(ServerConfigController &controller, const std::function<void()> &whilePicking = {}) {
        controller.setTimeContext(&time);
        controller.setAddress(QStringLiteral("typed"));
        if (whilePicking)
            connect(&controller, &ServerConfigController::serverChoicesChanged, &controller, [&controller, whilePicking] {
                if (!controller.serverChoices().isEmpty())
                    whilePicking();
            });
        QSignalSpy connecting(&controller, &ServerConfigController::connectingChanged);
        controller.autoDiscover();
        QVERIFY(controller.connecting());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.connecting(), 10000);
    }
    static std::optional<QString> storedUrl() { return Preferences::instance().string(PrefKeys::serverUrl); }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        time.timings.discoveryWindow = 400ms;
    }

    void serverAnswersWithItsAddress() {
        auto server = namedServer(QStringLiteral("Front office PC"));
        QVERIFY(server->started());
        const quint16 port = server->server().port();
        const QList<DiscoveredServer> found = searchAt({closedPort(), port});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QStringLiteral("Front office PC"));
        QCOMPARE(found[0].address, QStringLiteral("http://127.0.0.1:%1").arg(port));

        // Through the address screen: found, probed, stored, handed on to sign-in.
        Preferences::instance().setString(PrefKeys::discoveryPorts, QStringLiteral(" %1 , nonsense,70000").arg(port));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        discover(controller);
        QCOMPARE(controller.error(), QString());
        QCOMPARE(controller.address(), server->baseUrl());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(storedUrl(), server->baseUrl());
    }

    void serverNameDefaultsToTheHostName() {
        InProcessServer server;
        QVERIFY(server.started());
        const QList<DiscoveredServer> found = searchAt({server.server().port()});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].name, QSysInfo::machineHostName().left(64));
    }

    void discoveryCanBeTurnedOff() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) { o.discovery = false; });
        QVERIFY(server.started());
        QVERIFY(!server.server().discovery());
        QVERIFY(searchAt({server.server().port()}).isEmpty());
    }

    void twoServersGiveAChoiceOfTwo() {
        auto real = namedServer(QStringLiteral("Reception"));
        auto test = namedServer(QStringLiteral("Test server"));
        QVERIFY(real->started() && test->started());
        const QList<DiscoveredServer> found = searchAt({real->server().port(), test->server().port()});
        QCOMPARE(found.size(), 2);
        QStringList names{found[0].name, found[1].name};
        names.sort();
        QCOMPARE(names, (QStringList{"Reception", "Test server"}));

        Preferences::instance().setString(PrefKeys::discoveryPorts,
                                          QStringLiteral("%1,%2").arg(real->server().port()).arg(test->server().port()));
        // The user picks the test server.
        {
            ServerConfigController controller;
            QSignalSpy ready(&controller, &ServerConfigController::serverReady);
            QString offered;
            discover(controller, [&] {
                const QVariantList choices = controller.serverChoices();
                QCOMPARE(choices.size(), 2);
                for (int i = 0; i < choices.size(); ++i)
                    if (choices[i].toMap()[QStringLiteral("name")].toString() == u"Test server") {
                        offered = choices[i].toMap()[QStringLiteral("address")].toString();
                        QMetaObject::invokeMethod(&controller, [&controller, i] { controller.chooseServer(i); },
                                                  Qt::QueuedConnection);
                    }
            });
            QCOMPARE(offered, test->baseUrl());
            QCOMPARE(controller.address(), test->baseUrl());
            QCOMPARE(ready.size(), 1);
            QCOMPARE(storedUrl(), test->baseUrl());
            QVERIFY(controller.serverChoices().isEmpty());
        }
        // Or none of them: nothing is probed or stored, and no "not found" either.
        clearPreferences();
        Preferences::instance().setString(PrefKeys::discoveryPorts,
                                          QStringLiteral("%1,%2").arg(real->server().port()).arg(test->server().port()));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        discover(controller, [&controller] {
            QMetaObject::invokeMethod(&controller, [&controller] { controller.chooseServer(-1); }, Qt::QueuedConnection);
        });
        QCOMPARE(controller.error(), QString());
        QCOMPARE(controller.address(), QStringLiteral("typed"));
        QCOMPARE(ready.size(), 0);
        QVERIFY(!storedUrl());
    }

    void malformedQueriesAndFloodsAreIgnored() {
        auto server = namedServer(QStringLiteral("Reception"), 3);
        QVERIFY(server->started());
        const quint16 port = server->server().port();
        auto *responder = server->server().discovery();
        QVERIFY(responder);

        QUdpSocket attacker;
        QVERIFY(attacker.bind(QHostAddress::LocalHost, 0));
        const QList<QByteArray> malformed{
            "", "not json", "[1,2]", R"({"protocol":"mendora-discovery","version":2,"type":"query"})",
            R"({"protocol":"other","version":1,"type":"query"})", R"({"protocol":"mendora-discovery","version":1})",
            R"({"protocol":"mendora-discovery","version":"1","type":"query"})",
            QByteArray(R"({"protocol":"mendora-discovery","version":1,"type":"query","pad":")") +
                QByteArray(600, 'x') + "\"}"};
        for (const QByteArray &d : malformed)
            attacker.writeDatagram(d, QHostAddress::LocalHost, port);
        QTRY_COMPARE(responder->ignored(), malformed.size());
        QCOMPARE(responder->answered(), 0);

        // A flood from one sender: a few answers, the rest ignored. Sent in bursts the server reads
        // in full, so the kernel drops none and every one is counted.
        const QByteArray query = ServerDiscovery::query();
        QElapsedTimer flood;
        flood.start();
        for (int burst = 1; burst <= 12; ++burst) {
            for (int i = 0; i < 25; ++i)
                attacker.writeDatagram(query, QHostAddress::LocalHost, port);
            QTRY_COMPARE(responder->answered() + responder->ignored(), malformed.size() + burst * 25);
        }
        // Three a second at most: as many seconds' worth as the flood lasted (begun and ended).
        const qint64 seconds = flood.elapsed() / 1000 + 2;
        QVERIFY2(responder->answered() <= 3 * seconds, qPrintable(QString::number(responder->answered())));
        QVERIFY(responder->answered() >= 1);
        int answers = 0;
        while (attacker.hasPendingDatagrams()) {
            const QNetworkDatagram answer = attacker.receiveDatagram();
            QVERIFY(ServerDiscovery::readAnswer(answer.data(), answer.senderAddress()));
            QVERIFY(answer.data().size() < 512);
            ++answers;
        }
        QVERIFY(answers <= responder->answered());

        // HTTP serves as before, and discovery answers again once the sender's second has passed.
        HttpRequest rooms;
        rooms.url = QUrl(server->baseUrl() + QStringLiteral("/rooms"));
        rooms.deadline = 5s;
        QCOMPARE(QCoro::waitFor(HttpClient::instance().send(std::move(rooms))).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(searchAt({port}).size(), qsizetype(1), 5000);
    }

    void answersFromOtherProgramsAreIgnored_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not JSON") << QByteArray("hello");
        QTest::newRow("other protocol") << QByteArray(R"({"protocol":"x","version":1,"id":"a","name":"n","port":80})");
        QTest::newRow("port out of range") << QByteArray(R"({"protocol":"mendora-discovery","version":1,"id":"a","name":"n","port":70000})");
        QTest::newRow("port as text") << QByteArray(R"({"protocol":"mendora-discovery","version":1,"id":"a","name":"n","port":"80"})");
        QTest::newRow("no id") << QByteArray(R"({"protocol":"mendora-discovery","version":1,"name":"n","port":80})");
    }
    void answersFromOtherProgramsAreIgnored() {
        QFETCH(QByteArray, answer);
        QVERIFY(!ServerDiscovery::readAnswer(answer, QHostAddress::LocalHost));
        const QByteArray good = R"({"protocol":"mendora-discovery","version":1,"id":"a","name":"n","port":8080})";
        const auto server = ServerDiscovery::readAnswer(good, QHostAddress(QStringLiteral("::ffff:192.168.1.20")));
        QVERIFY(server);
        QCOMPARE(server->address, QStringLiteral("http://192.168.1.20:8080"));
    }

    void noServerCompletesWithNoneWithinTheWindow() {
        time.timings.discoveryWindow = 2s; // the real window
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(closedPort()));
        ServerConfigController controller;
        QElapsedTimer took;
        took.start();
        discover(controller);
        QVERIFY2(took.elapsed() < 4000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(controller.error(), kNotFound);
        QCOMPARE(controller.address(), QStringLiteral("typed"));
        QVERIFY(!storedUrl());
    }

    // An answer pointing at a port where nothing speaks HTTP: the probe's error, nothing stored.
    void foundAddressIsProbedBeforeItIsStored() {
        const quint16 deadPort = closedPort();
        QUdpSocket impostor;
        QVERIFY(impostor.bind(QHostAddress::LocalHost, 0));
        connect(&impostor, &QUdpSocket::readyRead, &impostor, [&] {
            while (impostor.hasPendingDatagrams()) {
                const QNetworkDatagram query = impostor.receiveDatagram();
                impostor.writeDatagram(
                    QStringLiteral(R"({"protocol":"mendora-discovery","version":1,"id":"x","name":"Old PC","port":%1})")
                        .arg(deadPort)
                        .toUtf8(),
                    query.senderAddress(), quint16(query.senderPort()));
            }
        });
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(impostor.localPort()));
        ServerConfigController controller;
        QSignalSpy ready(&controller, &ServerConfigController::serverReady);
        discover(controller);
        QCOMPARE(controller.address(), QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
        QCOMPARE(controller.error(), QStringLiteral("Cannot reach server: Connection refused"));
        QCOMPARE(ready.size(), 0);
        QVERIFY(!storedUrl());
    }
};

MENDORA_TEST_MAIN(DiscoveryTest)
#include "DiscoveryTest.moc"
