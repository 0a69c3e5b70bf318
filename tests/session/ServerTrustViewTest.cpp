// The trust question through the window, against the reference server serving TLS: the first
// connection asks, a trusted server signs in to a live board over WSS, the next start asks nothing,
// a replaced certificate is refused before any PIN or session leaves, declining keeps nothing, and a
// plain address is offered the server's https:// one.
#include "InProcessServer.h"
#include "TestCertificates.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/PrefKeys.h"
#include "core/Preferences.h"
#include "net/ServerTrust.h"
#include "ui/ThemeService.h"

#include <QHttpServerRequest>
#include <QSslConfiguration>

using namespace std::chrono_literals;
using mendora::server::ServerOptions;

class ServerTrustViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    QStringList reached; // "{path} session={X-MD-Session} body={body}" of every request the server read

    void startServer(const QString &certificate = {}, const QString &key = {}) {
        reached.clear();
        server = std::make_unique<InProcessServer>(1min, [this, certificate, key](ServerOptions &o) {
            o.tls = true;
            o.tlsCertificateFile = certificate;
            o.tlsKeyFile = key;
            o.onRequest = [this](const QHttpServerRequest &request) {
                reached << QStringLiteral("%1 session=%2 body=%3")
                               .arg(request.url().path(), QString::fromLatin1(request.value("x-md-session")),
                                    QString::fromUtf8(request.body()));
            };
        });
        QVERIFY2(server->started(), qPrintable(server->error()));
    }
    [[nodiscard]] QString fingerprint() const { return server->server().tls()->fingerprint(); }
    [[nodiscard]] QString origin() const { return ServerTrust::originOf(QUrl(server->baseUrl())); }
    /// Stops the server, has it make a new certificate and starts it again on its port.
    void replaceCertificate() {
        server->stop();
        QVERIFY(QFile::remove(QDir(server->dataDir()).filePath(QStringLiteral("tls-certificate.pem"))));
        QVERIFY(QFile::remove(QDir(server->dataDir()).filePath(QStringLiteral("tls-key.pem"))));
        QVERIFY(server->restart());
        reached.clear();
    }

    /// A fresh main window, as start-up leaves it (a stored address is probed at once).
    void openScreen() {
        delete window;
        window = harness.openMainWindow();
        QVERIFY(window);
        QTRY_VERIFY(item("serverConfigScreen"));
    }
    void typeAddress(const QString &text) {
        ViewHarness::click(item("addressField"));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        ViewHarness::typeText(window, text);
    }
    bool asking() {
        QQuickItem *dialog = item("serverTrustDialog");
        return dialog && dialog->isVisible();
    }
    /// The demo's Dr. Patel signs in with the form, in Op 2.
    void signInWithTheForm() {
        QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
        QVERIFY(ViewHarness::chooseWithMouse(item("userDropDown"), QStringLiteral("Dr. Priya Patel")));
        QVERIFY(ViewHarness::chooseWithMouse(item("roomDropDown"), QStringLiteral("Op 2")));
        ViewHarness::click(item("pinField"));
        ViewHarness::typeText(window, QStringLiteral("1111"));
        ViewHarness::click(item("signInButton"));
    }
    bool reachedAny(const QString &text) const {
        return std::any_of(reached.begin(), reached.end(),
                           [&text](const QString &l) { return l.contains(text); });
    }

  private Q_SLOTS:
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        harness.time().timings.probeDeadline = 3s;
    }
    void cleanup() {
        delete window;
        window = nullptr;
        server.reset();
    }

    void theFirstConnectionAsksAndATrustedServerGivesALiveBoard() {
        startServer();
        openScreen();
        typeAddress(server->baseUrl());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(asking());
        QCOMPARE(text("serverTrustHeading"), QStringLiteral("Check this server's identity"));
        QCOMPARE(text("serverTrustName"), QStringLiteral("127.0.0.1")); // typed: its host stands for its name
        QCOMPARE(text("serverTrustAddress"), server->baseUrl());
        QCOMPARE(text("serverTrustFingerprint"), ServerTrust::grouped(fingerprint()));
        QCOMPARE(QString(text("serverTrustFingerprint")).remove(u'\n'),
                 fingerprint()); // as the server prints it
        QCOMPARE(text("serverTrustQuestion"), QStringLiteral("Trust this server?"));
        QVERIFY(!item("serverTrustPreviousFingerprint")->isVisible());
        QVERIFY(!Preferences::instance().contains(PrefKeys::serverCertificatePins)); // nothing kept yet
        QCOMPARE(reached, QStringList());                                            // nor anything sent

        // What a screen reader finds: a dialog named by its heading, every control named, the
        // fingerprint read whole.
        QAccessibleInterface *dialog = ViewHarness::accessible(item("serverTrustDialog"));
        QCOMPARE(dialog->role(), QAccessible::Dialog);
        QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Check this server's identity"));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        QVERIFY(ViewHarness::accessible(item("serverTrustFingerprint"))
                    ->text(QAccessible::Name)
                    .contains(ServerTrust::grouped(fingerprint())));
        QTRY_VERIFY(item("serverTrustAccept")->hasActiveFocus());
        ViewHarness::saveScreenshot(window, QStringLiteral("server_trust_first_connection"));

        // Enter trusts it: pinned for this address, the probe done again, on to sign-in.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("signInScreen"));
        QCOMPARE(ServerTrust::pinned(origin()), fingerprint());
        QCOMPARE(Preferences::instance().getString(PrefKeys::serverUrl), server->baseUrl());
        signInWithTheForm();
        QTRY_VERIFY(item("dashboardScreen"));
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QVERIFY(reachedAny(QStringLiteral("/users/login")));
        QVERIFY(std::any_of(reached.begin(), reached.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("/ws session=")) &&
                   !l.startsWith(QStringLiteral("/ws session= "));
        })); // the live link's upgrade, with the session, over the server's TLS port

        // The next start: no question. (The server starts again, with its certificate, so the client
        // shakes hands anew instead of going on over a connection it already has.)
        server->stop();
        QVERIFY(server->restart());
        QSignalSpy refusals(&ServerTrust::instance(), &ServerTrust::refused);
        openScreen();
        QTRY_VERIFY(item("signInScreen"));
        QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
        QCOMPARE(refusals.count(), 0);
        QVERIFY(!asking());
    }

    void aReplacedCertificateIsRefusedBeforeAnySecretLeaves() {
        startServer();
        openScreen();
        typeAddress(server->baseUrl());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(asking());
        ViewHarness::click(item("serverTrustAccept"));
        QTRY_VERIFY(item("userDropDown") && item("userDropDown")->isVisible());
        const QString before = fingerprint();

        // The certificate is replaced while the sign-in screen is open: the PIN typed is not sent.
        replaceCertificate();
        QVERIFY(fingerprint() != before);
        signInWithTheForm();
        QTRY_VERIFY(asking());
        QCOMPARE(text("serverTrustHeading"), QStringLiteral("This server's identity has changed"));
        const QString changed = QStringLiteral(
            "This server's identity has changed: its certificate is not the one this PC trusted, so nothing "
            "was "
            "sent to it. An administrator must confirm the new fingerprint before this PC connects again.");
        QCOMPARE(text("serverTrustMessage"), changed);
        QVERIFY(item("serverTrustPreviousFingerprint")->isVisible());
        QCOMPARE(text("serverTrustPreviousFingerprint"), ServerTrust::grouped(before));
        QCOMPARE(text("serverTrustFingerprint"), ServerTrust::grouped(fingerprint()));
        QCOMPARE(text("serverTrustAccept"), QStringLiteral("Trust New Certificate"));
        QTRY_VERIFY(item("serverTrustDecline")->hasActiveFocus()); // the keyboard starts on the safe answer
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_trust_identity_changed"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!asking());
        QTRY_COMPARE(text("errorText"), changed);
        QCOMPARE(ServerTrust::pinned(origin()), before); // the confirmed one stays
        QCOMPARE(reached, QStringList());                // no PIN, nothing at all

        // Signed in from before, the next start opens the board: its link is refused, it says so and
        // stays down, and the session never leaves.
        const QString token = server->signInAs(QStringLiteral("drpatel"), QStringLiteral("1111"));
        QVERIFY(!token.isEmpty());
        reached.clear();
        Preferences::instance().remove(PrefKeys::serverUrl); // straight to the board, as the harness opens it
        delete window;
        window = harness.openDashboard(server->baseUrl(), QSize(820, 600)); // as wide as the manual prints
        QVERIFY(window);
        QTRY_VERIFY(item("linkNotice") && item("linkNotice")->isVisible());
        QCOMPARE(text("linkNoticeText"), changed);
        QTRY_COMPARE(text("attemptText"),
                     QStringLiteral("Not connected: the server's certificate is not trusted"));
        QCOMPARE(text("connectionLabel"), QStringLiteral("Not connected"));
        QVERIFY(!asking()); // the board does not ask by itself
        ViewHarness::saveScreenshot(window, QStringLiteral("board_server_identity_changed"));
        QCOMPARE(reached, QStringList());

        // "Review Certificate": the same question; trusted, the link comes up with the session.
        ViewHarness::click(item("linkNoticeAction"));
        QTRY_VERIFY(asking());
        QCOMPARE(text("serverTrustHeading"), QStringLiteral("This server's identity has changed"));
        ViewHarness::click(item("serverTrustAccept"));
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QCOMPARE(ServerTrust::pinned(origin()), fingerprint());
        QVERIFY(reachedAny(QStringLiteral("/ws session=") + token));
        QVERIFY(!item("linkNotice")->isVisible());
    }

    void decliningKeepsNothing() {
        ThemeService::instance().setThemeById(
            QStringLiteral("solarized_light")); // the question in a light palette
        startServer();
        openScreen();
        typeAddress(server->baseUrl());
        ViewHarness::click(item("connectButton"));
        QTRY_VERIFY(asking());
        QTRY_COMPARE(window->color(), ThemeService::instance().bg()); // the colour change has settled
        ViewHarness::saveScreenshot(window, QStringLiteral("server_trust_solarized_light"));
        ViewHarness::click(item("serverTrustDecline"));
        QTRY_VERIFY(!asking());
        QTRY_VERIFY(item("errorBox")->isVisible());
        QCOMPARE(text("errorText"),
                 QStringLiteral(
                     "Not connected: this server's certificate was not trusted, and nothing was sent to "
                     "it. Connect again to check its fingerprint."));
        QVERIFY(item("connectButton")->isEnabled());
        QVERIFY(!Preferences::instance().contains(PrefKeys::serverCertificatePins));
        QVERIFY(!Preferences::instance().contains(PrefKeys::serverUrl));
        QVERIFY(!item("signInScreen"));
        QCOMPARE(reached, QStringList());
        ViewHarness::saveScreenshot(window, QStringLiteral("server_trust_declined"));
        // Asked again on the next try: nothing was remembered.
        ViewHarness::click(item("connectButton"));
        QTRY_VERIFY(asking());
    }

    void aPlainAddressIsOfferedTheServersHttpsAddress() {
        startServer();
        openScreen();
        const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
        typeAddress(plain);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("errorBox")->isVisible());
        QCOMPARE(text("errorText"),
                 QStringLiteral("This server only answers over HTTPS: use %1 as the server address.")
                     .arg(server->baseUrl()));
        QVERIFY(item("switchToHttpsButton")->isVisible());
        QVERIFY(!Preferences::instance().contains(PrefKeys::serverUrl));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("server_address_https_offer"));

        QVERIFY(ViewHarness::accessibleAction(item("switchToHttpsButton"),
                                              QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(asking()); // the https:// address's certificate, to trust first
        QCOMPARE(item("addressField")->property("text").toString(), server->baseUrl());
        QCOMPARE(text("serverTrustFingerprint"), ServerTrust::grouped(fingerprint()));
        ViewHarness::click(item("serverTrustAccept"));
        QTRY_VERIFY(item("signInScreen"));
        QCOMPARE(Preferences::instance().getString(PrefKeys::serverUrl), server->baseUrl());
    }

    void aBoardOnAPlainAddressIsOfferedTheHttpsOneAndAsksAboutItsCertificate() {
        startServer();
        const QString token = server->signInAs(QStringLiteral("drpatel"), QStringLiteral("1111"));
        QVERIFY(!token.isEmpty());
        reached.clear();
        // Switch Server to the plain address, as a PC set up before its server spoke HTTPS: the link
        // is refused in clear, the server is asked once, and the link is not tried again.
        window =
            harness.openDashboard(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), QSize(820, 600));
        QVERIFY(window);
        QTRY_VERIFY(item("linkNotice") && item("linkNotice")->isVisible());
        QCOMPARE(text("linkNoticeText"),
                 QStringLiteral("This server only answers over HTTPS: use %1 as the server address.")
                     .arg(server->baseUrl()));
        QCOMPARE(text("attemptText"), QStringLiteral("Not connected: this server only answers over HTTPS"));
        QCOMPARE(text("connectionLabel"), QStringLiteral("Not connected"));
        QCOMPARE(reached, QStringList()); // nothing plain was ever served

        // "Switch to HTTPS": the board of the https:// address, whose certificate is not trusted yet.
        QCOMPARE(text("linkNoticeAction"), QStringLiteral("Switch to HTTPS"));
        ViewHarness::click(item("linkNoticeAction"));
        QTRY_VERIFY(item("dashboardScreen") &&
                    item("dashboardScreen")->property("serverUrl").toString() == server->baseUrl());
        QCOMPARE(Preferences::instance().getString(PrefKeys::serverUrl), server->baseUrl());
        QTRY_COMPARE(
            text("linkNoticeText"),
            QStringLiteral("This PC does not trust this server's certificate yet, so nothing was sent to "
                           "it. Check its fingerprint and confirm it to connect."));
        QCOMPARE(reached, QStringList());
        QCOMPARE(text("linkNoticeAction"), QStringLiteral("Review Certificate"));
        QVERIFY(ViewHarness::accessibleAction(item("linkNoticeAction"),
                                              QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(asking());
        QCOMPARE(text("serverTrustHeading"), QStringLiteral("Check this server's identity"));
        QCOMPARE(text("serverTrustFingerprint"), ServerTrust::grouped(fingerprint()));
        QTRY_VERIFY(item("serverTrustAccept")->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Return); // the keyboard is on "Trust This Server"
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QVERIFY(reachedAny(QStringLiteral("/ws session=") + token));
    }

    // Last: it changes what the process trusts.
    void aCertificateOfATrustedAuthorityIsTakenWithoutAQuestion() {
        QTemporaryDir dir;
        QVERIFY(TestCertificates::makeAuthorityAndLeaf(dir.path()));
        startServer(dir.filePath(QStringLiteral("chain.pem")), dir.filePath(QStringLiteral("leaf.key")));
        // The test's own trust store: its authority joins the system's, as a practice's IT would
        // install theirs. The client itself only ever uses the default configuration.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(TestCertificates::load(dir.filePath(QStringLiteral("ca.pem"))));
        QSslConfiguration::setDefaultConfiguration(config);
        QSignalSpy refusals(&ServerTrust::instance(), &ServerTrust::refused);
        openScreen();
        typeAddress(server->baseUrl());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(item("signInScreen"));
        signInWithTheForm();
        QTRY_VERIFY(item("dashboardScreen"));
        QTRY_COMPARE(text("connectionLabel"), QStringLiteral("Live"));
        QCOMPARE(refusals.count(), 0);
        QVERIFY(!Preferences::instance().contains(PrefKeys::serverCertificatePins)); // nothing to pin
    }
};

MENDORA_TEST_MAIN(ServerTrustViewTest)
#include "ServerTrustViewTest.moc"
