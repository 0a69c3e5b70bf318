#include "Discovery.h"
#include "InProcessServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "net/ServerDiscovery.h"
#include "net/ServerTrust.h"
#include "ui/ThemeService.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using mendora::server::DiscoveryResponder;
using mendora::server::ServerOptions;

namespace {
// A test searches several times a second: each sender's share is raised where it is not the point.
void named(ServerOptions &o, const char *name) {
    o.serverName = QString::fromLatin1(name);
    // oneServerIsOfferedNotTaken() searches three times in quick succession from one address, and
    // each of those searches needs its answer.
    o.discoveryAnswersPerSecond = 20;
}

/// Poses as the paging server from a port of its own: the real server's id, learnt with one query,
/// and the nonce of each query it answers.
class Impostor {
  public:
    // Port 0 lets the system choose a free port. Binding happens here so that port() can go into
    // the preference before the window searches.
    explicit Impostor(quint16 httpPort) : m_httpPort(httpPort) { m_socket.bind(QHostAddress::LocalHost, 0); }
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    // Needs the real server to be running already. Returns false, with no handler installed, when
    // no answer comes within 5 s or the answer cannot be read; true means that queries are
    // answered from now on.
    bool poseAs(quint16 serverPort) {
        const QByteArray nonce = ServerDiscovery::newNonce();
        m_socket.writeDatagram(ServerDiscovery::query(nonce), QHostAddress::LocalHost, serverPort);
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, 5000))
            return false;
        const QNetworkDatagram reply = m_socket.receiveDatagram();
        const auto server = ServerDiscovery::readAnswer(reply.data(), reply.senderAddress(), nonce);
        if (!server)
            return false;
        // Connected only after the real server's reply has been read: an earlier handler would
        // drain that reply in its loop and the wait above would see nothing pending. The id is
        // copied into the lambda because the local it comes from ends with this call.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, id = server->id] {
            // Several datagrams can be waiting behind one readyRead, so the loop empties the
            // socket.
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram query = m_socket.receiveDatagram();
                // A datagram that is no query yields no nonce and gets no answer. Otherwise the
                // reply repeats the real server's id and the name "Reception", so that the two
                // offers differ in their address alone.
                if (const auto nonce = DiscoveryResponder::queryNonce(query.data()))
                    m_socket.writeDatagram(QByteArray::fromStdString(nlohmann::json{
                                               {"protocol", "mendora-discovery"},
                                               {"version", 2},
                                               {"id", id.toStdString()},
                                               {"name", "Reception"},
                                               {"port", m_httpPort},
                                               {"nonce",
                                                nonce->toStdString()}}.dump()),
                                           query.senderAddress(), quint16(query.senderPort()));
            }
        });
        return true;
    }

  private:
    QUdpSocket m_socket;
    // The TCP port advertised in the answers, as opposed to the UDP port that port() returns.
    quint16 m_httpPort;
};

/// Answers every query from a port of its own, for a server at httpPort that speaks HTTPS with the
/// certificate of the fingerprint it announces (whether or not that is true).
class HttpsAnnouncer {
  public:
    HttpsAnnouncer(quint16 httpPort, const QString &fingerprint) {
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this, httpPort, fingerprint] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram query = m_socket.receiveDatagram();
                if (const auto nonce = DiscoveryResponder::queryNonce(query.data()))
                    m_socket.writeDatagram(
                        QByteArray::fromStdString(nlohmann::json{{"protocol", "mendora-discovery"},
                                                                 {"version", 2},
                                                                 {"id", "announced"},
                                                                 {"name", "Reception"},
                                                                 {"port", httpPort},
                                                                 {"nonce", nonce->toStdString()},
                                                                 {"scheme", "https"},
                                                                 {"fingerprint", fingerprint.toStdString()}}
                                                      .dump()),
                        query.senderAddress(), quint16(query.senderPort()));
            }
        });
    }
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }

  private:
    QUdpSocket m_socket;
};
} // namespace

/// "Auto-Discover Server" on a fresh profile, used through the window: what answered is offered,
/// and only the user's pick is probed and kept.
class DiscoveryViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;

    // Looks the rows up anew on each call, so a test that searches again does not hold on to rows
    // of the previous choice.
    QList<QQuickItem *> choices() { return ViewHarness::allVisible(window, QStringLiteral("serverChoice")); }
    static QString textOf(QQuickItem *choice, const char *part) {
        for (QQuickItem *i : choice->findChildren<QQuickItem *>())
            if (i->objectName() == QLatin1String(part) && i->isVisible())
                return i->property("text").toString();
        // A hidden part and a missing part both end here. The null string compares equal to an
        // empty one, which is how a test checks that a row has no mark.
        return {};
    }
    static std::optional<QString> stored() { return Preferences::instance().string(PrefKeys::serverUrl); }

    /// A fresh main window showing the server address screen, as start-up leaves it.
    void openScreen() {
        // cleanup() leaves the pointer null, and deleting null does nothing, so this serves the
        // first call in a test as well as a repeated one.
        delete window;
        window = harness.openMainWindow();
        QVERIFY(window);
        QTRY_VERIFY(item("serverConfigScreen"));
    }
    /// Clicks "Auto-Discover Server" and waits for the choice.
    void search() {
        ViewHarness::click(item("autoDiscoverButton"));
        QTRY_VERIFY(!item("autoDiscoverButton")->isEnabled()); // searching: both buttons wait
        QVERIFY(!item("connectButton")->isEnabled());
        // The picker is asked for isVisible() without a null check, here and in backOnTheScreen(),
        // so it has to exist in the scene while hidden. The limit is ten times the 500 ms
        // discovery window set in init().
        QTRY_VERIFY_WITH_TIMEOUT(item("serverPicker")->isVisible(), 5000);
        // Callers click rows and take screenshots next, and both need the picker laid out and
        // drawn.
        QVERIFY(ViewHarness::waitForFrame(window));
    }
    /// Waits until the screen is back as it was: no choice, the buttons usable, no error.
    void backOnTheScreen() {
        QTRY_VERIFY(!item("serverPicker")->isVisible());
        QTRY_VERIFY(item("connectButton")->isEnabled());
        // The waits above let the screen settle first; these remaining checks are made once,
        // without waiting.
        QVERIFY(!item("errorBox")->isVisible());
        QVERIFY(item("serverConfigScreen"));
        QVERIFY(!item("signInScreen"));
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        // Shortens the search for the whole test and is set before any window is opened.
        harness.time().timings.discoveryWindow = 500ms;
    }
    void cleanup() {
        // Runs after the test function has returned, so the servers, being locals there, are gone
        // before the window is. The pointer is nulled so that the next openScreen() does not
        // delete it twice.
        delete window;
        window = nullptr;
    }

    void oneServerIsOfferedNotTaken() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) { named(o, "Reception"); });
        QVERIFY(server.started());
        // The test's server is not on port 8000; the setting names its port as a practice's would.
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(server.server().port()));
        openScreen();

        search();
        QCOMPARE(choices().size(), 1);
        QCOMPARE(textOf(choices()[0], "serverChoiceName"), QStringLiteral("Reception"));
        QCOMPARE(textOf(choices()[0], "serverChoiceAddress"), server.baseUrl());
        QCOMPARE(textOf(choices()[0], "serverChoiceMark"), QString());
        QVERIFY(!item("serverPickerWarning")->isVisible());
        // With no mark the accessible name ends at the address; in the impostor test the same name
        // ends with the warning sentence.
        QCOMPARE(ViewHarness::accessible(choices()[0])->text(QAccessible::Name),
                 QStringLiteral("Reception, ") + server.baseUrl());
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        // The point of the test: even a single answer is not stored until the user picks it.
        QVERIFY(!stored());
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_one_server_found"));

        // Escape: nothing kept, nothing shown, the screen as it was.
        QTest::keyClick(window, Qt::Key_Escape);
        // The window is not reopened before the next search, so a dismissed choice must also leave
        // the button ready to search again.
        backOnTheScreen();
        QVERIFY(!stored());

        // Cancel: the same.
        search();
        ViewHarness::click(item("serverPickerCancel"));
        backOnTheScreen();
        QVERIFY(!stored());

        // Picked: probed, kept, on to sign-in.
        search();
        ViewHarness::click(choices()[0]);
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        // Read only once the sign-in screen is up, because right after the click the probe may
        // still be running.
        QCOMPARE(stored(), server.baseUrl());
    }

    void severalServersArePicked() {
        InProcessServer reception(std::chrono::minutes(1), [](ServerOptions &o) { named(o, "Reception"); });
        InProcessServer test(std::chrono::minutes(1), [](ServerOptions &o) { named(o, "Test server"); });
        QVERIFY(reception.started() && test.started());
        // Both ports go into one comma-separated setting, for example "50001,50002".
        Preferences::instance().setString(
            PrefKeys::discoveryPorts,
            QStringLiteral("%1,%2").arg(reception.server().port()).arg(test.server().port()));
        openScreen();
        search();
        QCOMPARE(choices().size(), 2);
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_choose_server"));

        // The screen reader presses the test server: probed and on to sign-in.
        QQuickItem *testChoice = nullptr;
        // The row is found by its name, since the order in which two servers answer is not fixed.
        for (QQuickItem *choice : choices())
            if (textOf(choice, "serverChoiceName") == u"Test server")
                testChoice = choice;
        QVERIFY(testChoice);
        QCOMPARE(textOf(testChoice, "serverChoiceAddress"), test.baseUrl());
        // Goes through the accessibility interface instead of a mouse click, so the row has to
        // offer a press action of its own.
        QVERIFY(ViewHarness::accessibleAction(testChoice, QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        QCOMPARE(stored(), test.baseUrl());
    }

    void anHttpsServerIsTrustedWithTheChoice() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) {
            named(o, "Reception");
            o.tls = true;
        });
        QVERIFY(server.started());
        const QString fingerprint = server.server().tls()->fingerprint();
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(server.server().port()));
        openScreen();
        search();
        QCOMPARE(choices().size(), 1);
        QCOMPARE(textOf(choices()[0], "serverChoiceAddress"), server.baseUrl()); // https:// filled in
        QCOMPARE(textOf(choices()[0], "serverChoiceFingerprint"), ServerTrust::grouped(fingerprint));
        QCOMPARE(ViewHarness::accessible(choices()[0])->text(QAccessible::Name),
                 QStringLiteral("Reception, %1, certificate fingerprint %2")
                     .arg(server.baseUrl(), ServerTrust::grouped(fingerprint)));
        QVERIFY(text("serverPickerNote")
                    .endsWith(
                        QStringLiteral("Choosing a server trusts the certificate fingerprint shown with it: "
                                       "compare it with the one the paging server prints when it starts.")));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_choose_https_server"));
        QVERIFY(ServerTrust::pinned(ServerTrust::originOf(QUrl(server.baseUrl()))).isEmpty()); // only offered

        // One step: the choice trusts the fingerprint it showed, and the probe asks nothing more.
        QSignalSpy refusals(&ServerTrust::instance(), &ServerTrust::refused);
        ViewHarness::click(choices()[0]);
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(ServerTrust::pinned(ServerTrust::originOf(QUrl(server.baseUrl()))), fingerprint);
        QCOMPARE(stored(), server.baseUrl());
    }

    void anAnnouncedFingerprintTheServerDoesNotPresentIsRefusedAsChanged() {
        InProcessServer server(std::chrono::minutes(1), [](ServerOptions &o) {
            o.tls = true;
            o.discovery = false; // only the announcer answers, for the real server's address
        });
        QVERIFY(server.started());
        QString announced = server.server().tls()->fingerprint();
        announced[0] = announced[0] == u'0' ? u'1' : u'0';
        HttpsAnnouncer announcer(server.server().port(), announced);
        Preferences::instance().setString(PrefKeys::discoveryPorts, QString::number(announcer.port()));
        openScreen();
        search();
        ViewHarness::click(choices()[0]);
        QTRY_VERIFY_WITH_TIMEOUT(item("serverTrustDialog") && item("serverTrustDialog")->isVisible(), 5000);
        QCOMPARE(text("serverTrustHeading"), QStringLiteral("This server's identity has changed"));
        QCOMPARE(text("serverTrustName"), QStringLiteral("Reception")); // the name discovery gave
        QCOMPARE(text("serverTrustPreviousFingerprint"), ServerTrust::grouped(announced));
        QCOMPARE(text("serverTrustFingerprint"), ServerTrust::grouped(server.server().tls()->fingerprint()));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!item("serverTrustDialog") || !item("serverTrustDialog")->isVisible());
        QVERIFY(text("errorText").startsWith(QStringLiteral("This server's identity has changed")));
        QVERIFY(!stored());
        QVERIFY(!item("signInScreen"));
    }

    void anImpostorIsShownBesideTheServerAndMarked() {
        InProcessServer real(std::chrono::minutes(1), [](ServerOptions &o) { named(o, "Reception"); });
        QVERIFY(real.started());
        QTcpServer closed;
        // Listening holds a port for the length of the test, which gives the impostor a distinct
        // address to advertise; nothing here replies to HTTP on it.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0)); // the impostor's own "server"
        Impostor impostor(closed.serverPort());
        // Must come after the real server has started, whose id it learns, and before the search,
        // which it has to answer.
        QVERIFY(impostor.poseAs(real.server().port()));
        Preferences::instance().setString(
            PrefKeys::discoveryPorts, QStringLiteral("%1,%2").arg(real.server().port()).arg(impostor.port()));
        openScreen();
        search();
        const QList<QQuickItem *> offered = choices();
        QCOMPARE(offered.size(), 2);
        QStringList addresses;
        for (QQuickItem *choice : offered) {
            QCOMPARE(textOf(choice, "serverChoiceName"), QStringLiteral("Reception"));
            // Both rows must carry the mark, the real server's too: they share one id, and the
            // client is not expected to say which is genuine.
            QCOMPARE(textOf(choice, "serverChoiceMark"),
                     QStringLiteral("Another address claims to be this same server."));
            QVERIFY(ViewHarness::accessible(choice)
                        ->text(QAccessible::Name)
                        .endsWith(QStringLiteral("Another address claims to be this same server.")));
            addresses << textOf(choice, "serverChoiceAddress");
        }
        // Both lists are sorted because the answers may arrive in either order. The impostor's
        // expected address uses the port of the listening socket, not the one its datagrams come
        // from.
        addresses.sort();
        QStringList expected{real.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort())};
        expected.sort();
        QCOMPARE(addresses, expected);
        QVERIFY(item("serverPickerWarning")->isVisible());
        QVERIFY(ViewHarness::accessible(item("serverPickerWarning"))
                    ->text(QAccessible::Name)
                    .startsWith(QStringLiteral("Two or more addresses claim to be the same server")));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        QVERIFY(!stored());
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_disputed_server"));

        // The user knows the real address and picks it.
        for (QQuickItem *choice : offered)
            if (textOf(choice, "serverChoiceAddress") == real.baseUrl())
                ViewHarness::click(choice);
        // A disputed address can still be picked, and takes the same way through the probe to
        // sign-in.
        QTRY_VERIFY_WITH_TIMEOUT(item("signInScreen"), 5000);
        QCOMPARE(stored(), real.baseUrl());
    }
};

MENDORA_TEST_MAIN(DiscoveryViewTest)
#include "DiscoveryViewTest.moc"
