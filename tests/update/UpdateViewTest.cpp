#include "FakeHttpServer.h"
#include "InProcessServer.h"
#include "SignedInstallers.h"
#include "TestEnv.h"
#include "TlsFront.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/Preferences.h"
#include "net/HttpClient.h"
#include "ui/ThemeService.h"
#include "update/CodeSignature.h"
#include "update/UpdateController.h"

#include <QClipboard>
#include <QCoroTask>

using namespace std::chrono_literals;

namespace {
// Used both to sign the good installer and as the signer the check expects; the two must agree or
// the verified download would be refused.
const QString kPublisher = QStringLiteral("Mendora Test Publisher");
}

/// The update as staff meet it on the dashboard: the maker's banner, the server's strip, the
/// download dialog and its outcome — clicked through the window.
class UpdateViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    std::unique_ptr<InProcessServer> server;
    std::unique_ptr<FakeHttpServer> site;
    std::unique_ptr<TlsFront> tls; // the site over HTTPS, for installers
    SignedInstallers signing;
    // True only when the tools are there, the setup worked and a signed installer came out. Only
    // the test that needs a valid signature asks for it.
    bool signingReady = false;
    QByteArray goodInstaller;
    // Owns the check that is installed by raw pointer, so it has to live as long as the tests run.
    std::unique_ptr<CodeSignatureCheck> trust;

    // Returns a plain QObject because a Qt Quick popup is not a QQuickItem. The dashboard must be
    // open, as the screen is dereferenced without a check.
    QObject *progressDialog() {
        return item("dashboardScreen")->findChild<QObject *>(QStringLiteral("updateProgressDialog"));
    }
    // A hidden snack counts as empty even if it still holds its last text, so an empty result
    // means that no message is on screen.
    QString snackText() {
        QQuickItem *snack = item("snackBar");
        return snack && snack->isVisible() ? snack->property("text").toString() : QString();
    }

    // May be called twice in one test: the old window goes first, and the new dashboard makes its
    // own update check. Waiting for "Live" matters because offers are pushed by the server and
    // need a connected client.
    void openDashboard() {
        delete window;
        window = harness.openDashboard(server->baseUrl());
        QVERIFY(window);
        QTRY_COMPARE(item("connectionLabel")->property("text").toString(), QStringLiteral("Live"));
    }
    /// The practice's server pushes an update offer, as its administrator's tool does.
    void offerUpdate(const QString &clientUrl, const QString &version = QStringLiteral("7.6.0")) {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(server->baseUrl() + QStringLiteral("/admin/offer-update"));
        request.headers = {{"Content-Type", "application/json"},
                           {"X-MD-Admin", server->server().adminToken().toLatin1()}};
        // Both values go into the JSON unescaped, so they must not contain quotes or backslashes.
        // The two-argument arg() fills both places in one pass, so a percent sequence in the
        // address is not taken for a placeholder.
        request.body =
            QStringLiteral(R"({"version":"%2","notes":"Faster board, staff chat","client_url":"%1"})")
                .arg(clientUrl, version)
                .toUtf8();
        // Waits in a nested event loop, so sockets and timers on this thread go on working while
        // the reply is due.
        const HttpResponse response = QCoro::waitFor(HttpClient::instance().send(std::move(request)));
        QCOMPARE(response.status, 200);
    }

  private Q_SLOTS:
    void initTestCase() {
        // Shortened so that the check comes soon after the dashboard opens and the progress text
        // is redrawn quickly enough for the tests to see it.
        harness.time().timings.updateCheckDelay = 50ms;
        harness.time().timings.updateProgressRedraw = 20ms;
        signingReady = SignedInstallers::toolsThere() && signing.setUp();
        if (signingReady)
            goodInstaller = signing.signedBy(kPublisher);
        // Signing can fail even with the tools present; an empty installer then counts as not
        // ready.
        signingReady = signingReady && !goodInstaller.isEmpty();
        trust = std::make_unique<CodeSignatureCheck>(
            CodeSignatureCheck::Signer{kPublisher, QStringLiteral("Mendora Tests"), {}}, signing.caBundle());
        CodeSignatureCheck::install(trust.get());
        tls = std::make_unique<TlsFront>(0);
        // Only a warning here, because init() asks for a started front before each test.
        if (!tls->started())
            qWarning("no HTTPS test site: %s", qPrintable(tls->error()));
        tls->trust();
    }
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        server = std::make_unique<InProcessServer>();
        QVERIFY2(server->started(), qPrintable(server->error()));
        QVERIFY(!server->signInAs(QStringLiteral("frontdesk"), QStringLiteral("5555")).isEmpty());
        site = std::make_unique<FakeHttpServer>();
        // The default is no manifest, so no banner gets in the way of the strip tests. A test that
        // wants one replaces this route before it opens the dashboard.
        site->route("GET /version.json", 404, "");
        MENDORA_REQUIRE_REAL_PART(tls->started(), "openssl (the HTTPS test site's certificate)");
        // The front outlives the site, which is new for each test; without this it would go on
        // forwarding to the previous site's port.
        tls->setBackendPort(quint16(QUrl(site->baseUrl()).port()));
        // This setting is static and would otherwise carry over the address of a site that is
        // already gone.
        UpdateController::setDefaultManifestUrl(QUrl(site->baseUrl() + QStringLiteral("/version.json")));
    }
    void cleanup() {
        // The window goes before the servers it talks to, and the pointer is cleared because
        // openDashboard() deletes whatever it finds there.
        delete window;
        window = nullptr;
        server.reset();
        site.reset();
    }

    void manifestBannerLaterAndDownload() {
        site->route(
            "GET /version.json", 200,
            R"({"version":"7.6.0","notes":"Staff chat, page history and analytics for the practice manager."})");
        openDashboard();
        QTRY_VERIFY(item("updateBanner")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window)); // laid out before anything is clicked
        QCOMPARE(item("updateBannerTitle")->property("text").toString(),
                 QStringLiteral("Mendora v7.6.0 is available"));
        QCOMPARE(item("updateBannerNotes")->property("text").toString(),
                 QStringLiteral("Staff chat, page history and analytics for the practice manager."));
        QAccessibleInterface *bannerText = ViewHarness::accessible(item("updateBannerMessage"));
        QVERIFY(bannerText);
        QCOMPARE(bannerText->role(), QAccessible::Notification);
        QCOMPARE(bannerText->text(QAccessible::Name),
                 QStringLiteral("Mendora v7.6.0 is available. Staff chat, page history and analytics for the "
                                "practice manager."));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("update_banner"));
        ViewHarness::click(item("updateBannerLater"));
        QTRY_VERIFY(!item("updateBanner")->isVisible());
        QVERIFY(snackText().isEmpty());

        // The next dashboard checks again; "Download" hands over the address, here the fallback one.
        site->route("GET /version.json", 200, R"({"version":"7.5.1"})");
        openDashboard();
        QTRY_VERIFY(item("updateBanner")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        QVERIFY(!item("updateBannerNotes")->isVisible());
        ViewHarness::click(item("updateBannerDownload"));
        QTRY_VERIFY(!item("updateBanner")->isVisible());
        const QString url = site->baseUrl() + QStringLiteral("/download");
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
        QTRY_COMPARE(snackText(), QStringLiteral("Download link copied: ") + url);
        ViewHarness::saveScreenshot(window, QStringLiteral("update_banner_copied"));
    }

    void offerStripDownloadVerified() {
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        site->routeStream("GET /client.exe", {goodInstaller, true, 4, true});
        openDashboard();
        QVERIFY(!item("updateStrip")->isVisible());
        offerUpdate(tls->baseUrl() + QStringLiteral("/client.exe"));
        QTRY_VERIFY(item("updateStrip")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        QCOMPARE(item("updateStripTitle")->property("text").toString(),
                 QStringLiteral("Update v7.6.0 available — Faster board, staff chat"));
        QCOMPARE(item("updateStripWarning")->property("text").toString(),
                 QStringLiteral("\u26A0  Update the Server first, then update this app."));
        // A screen reader reads the strip's words, not only its buttons, as a notification (announced
        // politely).
        QAccessibleInterface *stripText = ViewHarness::accessible(item("updateStripMessage"));
        QVERIFY(stripText);
        QCOMPARE(stripText->role(), QAccessible::Notification);
        QCOMPARE(stripText->text(QAccessible::Name),
                 QStringLiteral(
                     "Update v7.6.0 available — Faster board, staff chat. Update the Server first, then "
                     "update this app."));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("update_strip"));

        // "Later" clears the offer; the server's next one brings it back.
        ViewHarness::click(item("updateStripLater"));
        QTRY_VERIFY(!item("updateStrip")->isVisible());
        offerUpdate(tls->baseUrl() + QStringLiteral("/client.exe"));
        QTRY_VERIFY(item("updateStrip")->isVisible());

        // "Update App" from the keyboard's side too: the screen reader's press.
        QVERIFY(ViewHarness::accessibleAction(item("updateAppButton"),
                                              QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(progressDialog()->property("opened").toBool());
        QTRY_VERIFY(
            item("updateStatus")->property("text").toString().startsWith(QStringLiteral("Downloading... ")));
        QVERIFY(item("updateStatus")->property("text").toString().contains(QStringLiteral(" MB / ")));
        QQuickItem *bar = item("updateProgressBar");
        QVERIFY(!bar->property("indeterminate").toBool());
        QVERIFY(bar->property("value").toDouble() > 0 && bar->property("value").toDouble() < 1);
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("update_progress_determinate"));

        // It cannot be dismissed while the download runs.
        QTest::keyClick(window, Qt::Key_Escape);
        ViewHarness::clickAt(item("dashboardScreen"), QPointF(20, 300));
        QVERIFY(progressDialog()->property("visible").toBool());

        site->releaseHeld();
        QTRY_VERIFY(!progressDialog()->property("visible").toBool());
        QTRY_VERIFY(snackText().startsWith(QStringLiteral("Installer verified: ")));
        QVERIFY(snackText().endsWith(QStringLiteral("md_client_update.exe")));
        QVERIFY(item("updateStrip")->isVisible());
        ViewHarness::saveScreenshot(window, QStringLiteral("update_verified"));
    }

    void refusedInstallerShowsTheError() {
        // The content is 300000 times the letter x, so it carries no signature and the test needs
        // no signing tools. Here the total size is not announced, which is what makes the bar
        // indeterminate.
        site->routeStream("GET /client.exe", {QByteArray(300000, 'x'), false, 3, true});
        openDashboard();
        offerUpdate(tls->baseUrl() + QStringLiteral("/client.exe"));
        QTRY_VERIFY(item("updateAppButton") && item("updateAppButton")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(item("updateAppButton"));
        QTRY_VERIFY(progressDialog()->property("opened").toBool());
        QTRY_VERIFY(
            item("updateStatus")->property("text").toString().startsWith(QStringLiteral("Downloading... ")));
        // With a known total the text reads "... MB / ...", so a slash would mean that a total had
        // been made up.
        QVERIFY(!item("updateStatus")->property("text").toString().contains(u'/')); // no total known
        QVERIFY(item("updateProgressBar")->property("indeterminate").toBool());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::saveScreenshot(window, QStringLiteral("update_progress_indeterminate"));

        site->releaseHeld();
        QTRY_VERIFY(!progressDialog()->property("visible").toBool());
        QTRY_COMPARE(snackText(), QStringLiteral("Update error: The installer is not signed"));
        // The error colour, red 198 with green and blue 40, tells a failure from the ordinary
        // snack. The unsigned suffix selects QColor's packed RGB constructor.
        QCOMPARE(item("snackBar")->property("color").value<QColor>(), QColor(0xFFC62828u));
        QVERIFY(item("updateStrip")->isVisible()); // the offer stays
        ViewHarness::saveScreenshot(window, QStringLiteral("update_error"));
    }

    // The server's offers of this version or an older one never show; the newer one that follows does.
    void onlyNewerOffersShow() {
        openDashboard();
        QVERIFY(!item("updateStrip")->isVisible());
        // Collects the title each time the strip turns visible, so even a brief showing of a
        // refused offer is caught. It is declared before the listening object and therefore
        // outlives the connection that writes to it.
        QStringList shown;
        const auto note = [&] {
            if (QQuickItem *strip = item("updateStrip"); strip && strip->isVisible())
                shown << item("updateStripTitle")->property("text").toString();
        };
        QObject listening; // the connection ends with this function, however it ends
        connect(item("updateStrip"), &QQuickItem::visibleChanged, &listening, note);
        // Equal, lower, and equal but for a fourth component, which is ignored: none of the three
        // counts as newer than 7.5.0.
        for (const QString &version :
             {QStringLiteral("7.5.0"), QStringLiteral("7.4.9"), QStringLiteral("7.5.0.1")})
            offerUpdate(tls->baseUrl() + QStringLiteral("/client.exe"), version);
        // Sent last, so its arrival marks the end of the wait and no fixed pause is needed to show
        // that the others stayed away.
        offerUpdate(tls->baseUrl() + QStringLiteral("/client.exe"), QStringLiteral("7.5.1"));
        QTRY_VERIFY(item("updateStrip")->isVisible());
        QCOMPARE(item("updateStripTitle")->property("text").toString(),
                 QStringLiteral("Update v7.5.1 available — Faster board, staff chat"));
        // Exactly one entry: a refused offer would have added its own title ahead of this one.
        QCOMPARE(shown, QStringList{QStringLiteral("Update v7.5.1 available — Faster board, staff chat")});
    }

    // A plain http: installer address is refused before anything is fetched, on the usual error snack.
    void plainInstallerAddressIsRefused() {
        // The route would answer if asked, so the empty request list at the end shows that the
        // address itself was refused, not that the download failed.
        site->routeStream("GET /client.exe", {QByteArray("MZ"), true, 1, false});
        openDashboard();
        const QString plain = site->baseUrl() + QStringLiteral("/client.exe");
        offerUpdate(plain);
        // The button is tested for null first, as the lookup may run before it exists.
        QTRY_VERIFY(item("updateAppButton") && item("updateAppButton")->isVisible());
        QVERIFY(ViewHarness::waitForFrame(window));
        ViewHarness::click(item("updateAppButton"));
        QTRY_COMPARE(snackText(),
                     QStringLiteral("Update error: the installer address is not secure: ") + plain);
        // Read only after the message has appeared, since the colour belongs to the snack then
        // showing.
        QCOMPARE(item("snackBar")->property("color").value<QColor>(), QColor(0xFFC62828u));
        QTRY_VERIFY(!progressDialog()->property("visible").toBool());
        QVERIFY(item("updateStrip")->isVisible()); // the offer stays
        QVERIFY(site->requestsTo("GET /client.exe").isEmpty());
        ViewHarness::saveScreenshot(window, QStringLiteral("update_insecure_address"));
    }
};

MENDORA_TEST_MAIN(UpdateViewTest)
#include "UpdateViewTest.moc"
