#include "FakeHttpServer.h"
#include "SignedInstallers.h"
#include "TestEnv.h"
#include "TlsFront.h"
#include "update/CodeSignature.h"
#include "update/InstallerLauncher.h"
#include "update/LauncherScript.h"
#include "update/UpdateController.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace {
// The signer that the installed check accepts. The organisation has to equal the default of
// SignedInstallers::signedBy(), because goodInstaller is signed without naming one.
const QString kPublisher = QStringLiteral("Mendora Test Publisher");
const QString kOrganisation = QStringLiteral("Mendora Tests");
const QString kSystemFolder = QStringLiteral(R"(C:\Windows\system32)");

/// Stands in for the system: records what would have been started and whether the program ended,
/// and, in `steps`, the order of holding the installer, checking it and starting its launcher.
struct RecordingLauncher : InstallerLauncher {
    // While false, a verified installer is only kept and reported; when true, the controller goes
    // on to write the launcher script, start it and quit.
    bool windows = false;
    bool startWorks = true;
    QList<QPair<QString, QStringList>> started;
    QString workingFolder;
    // Has to point to a list before holdInstaller() or startDetached() is called. initTestCase()
    // gives it the same list as RecordingCheck, which is what puts the entries of both into one
    // common order.
    QStringList *steps = nullptr;
    QString held;
    QString shortForm; // what the system calls the installer in 8.3 form; empty: none
    int releases = 0;
    int quits = 0;
    [[nodiscard]] bool runsInstallers() const override { return windows; }
    [[nodiscard]] QString systemFolder() const override { return windows ? kSystemFolder : QString(); }
    [[nodiscard]] QString scriptPath(const QString &path) const override {
        return shortForm.isEmpty() ? path : shortForm;
    }
    QString holdInstaller(const QString &path) override {
        held = path;
        *steps << QStringLiteral("hold");
        return {};
    }
    void releaseInstaller() override {
        // Only a hold still in place is counted: a release with nothing held, or a second one
        // after the same hold, adds nothing. A count of 1 therefore shows that a held installer
        // was really let go.
        if (!held.isEmpty())
            ++releases;
        held.clear();
    }
    bool startDetached(const QString &program, const QStringList &arguments, const QString &folder) override {
        *steps << QStringLiteral("start");
        // Recorded before the result is given, so an attempt that fails because startWorks is
        // false shows up in the list too.
        started << qMakePair(program, arguments);
        workingFolder = folder;
        return startWorks;
    }
    void quit() override { ++quits; }
};

/// The test root's trust, noting each check in `steps`.
struct RecordingCheck : CodeSignatureCheck {
    using CodeSignatureCheck::CodeSignatureCheck;
    QStringList *steps = nullptr;
    // A plain function, not a coroutine: the step is noted at the moment of the call, and the task
    // returned is that of the real check, so the signatures are truly examined.
    QCoro::Task<QString> verify(QString path) override {
        *steps << QStringLiteral("verify");
        return CodeSignatureCheck::verify(std::move(path));
    }
};

// One snack signal of the controller with its three arguments; the tests compare them in order of
// arrival.
struct Snack {
    QString text;
    QColor color;
    int ms = 0;
};

// The default version is newer than 7.5.0, the version the tests take as the running one, so such
// an offer is accepted. Both values go into the JSON as they are, so they must need no escaping.
// They are filled in by a single arg() call, so a percent sign in the address is not taken for a
// placeholder.
QByteArray offer(const QString &clientUrl, const QString &version = QStringLiteral("7.6.0")) {
    return QStringLiteral(
               R"({"event":"UPDATE_AVAILABLE","version":"%1","notes":"Faster board","client_url":"%2"})")
        .arg(version, clientUrl)
        .toUtf8();
}

// The system picks a free port, and the probe gives it up again when it goes out of scope on
// return. A connection to that number is then refused, as long as nothing else takes the port in
// the meantime.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

/// The client update without its screens: the manifest check and its banner, the server's offer,
/// the download with its progress, the signature check and the hand-over to the installer.
class UpdateFlowTest : public QObject {
    Q_OBJECT
    TimeContext time;
    SignedInstallers signing;
    bool signingReady = false;
    // Signed once in initTestCase(), since every signing starts three tool runs. Tests that need a
    // changed installer work on a copy.
    QByteArray goodInstaller;
    QByteArray goodCertificate;
    // Owned here, while CodeSignatureCheck::install() gets only the bare pointer, so it has to
    // live as long as controllers may ask for a check.
    std::unique_ptr<RecordingCheck> trust;
    std::unique_ptr<FakeHttpServer> site;
    std::unique_ptr<TlsFront> tls; // the same site over HTTPS
    QStringList steps;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UpdateController> update;
    RecordingLauncher launcher;
    QList<Snack> snacks;
    QStringList statuses; // the dialog's status line, each change once

    /// A dashboard's update state, open, on the test site, writing into its own temporary folder.
    void openController() {
        // Replaces and destroys the controller a test may have opened before, so that one sends no
        // more signals. The snacks and statuses collected so far are kept; a test that opens twice
        // goes on counting from them.
        update = std::make_unique<UpdateController>();
        update->setManifestUrl(QUrl(site->baseUrl() + QStringLiteral("/mendora/version.json")));
        update->setTempFolder(temp->path());
        connect(update.get(), &UpdateController::snack, this,
                [this](const QString &text, const QColor &color, int ms) {
                    snacks << Snack{text, color, ms};
                });
        connect(update.get(), &UpdateController::progressChanged, this, [this] {
            // A text equal to the last one is not added again, so signals that change only the
            // fraction leave no trace here.
            if (statuses.isEmpty() || statuses.last() != update->installStatus())
                statuses << update->installStatus();
        });
        // Set up before open(), so that no signal can be missed. The wait of 5 seconds is far
        // longer than the 10 ms delay and the 300 ms deadline from initTestCase(), so even a site
        // that never answers gets through.
        QSignalSpy checked(update.get(), &UpdateController::checkFinished);
        update->open(time);
        QVERIFY(checked.wait(5000)); // the manifest check is done before the test goes on
    }
    /// Runs "Update App" for this offer to its end.
    void install(const QByteArray &event) {
        // The event is handed over twice, as an offer and straight to the download, so one that
        // the dashboard ignores still reaches installClientUpdate(). waitFor() runs an event loop
        // until the coroutine ends; network, timers and signals go on meanwhile, and the outcome
        // can be compared as soon as this returns.
        update->setOffer(event);
        QCoro::waitFor(update->installClientUpdate(event));
    }
    [[nodiscard]] QString installer() const { return update->installerPath(); }
    /// The site's address for a download: over HTTPS.
    [[nodiscard]] QString secure(const char *path) const { return tls->baseUrl() + QLatin1String(path); }

  private Q_SLOTS:
    void initTestCase() {
        time.timings.updateCheckDelay = 10ms;
        time.timings.updateCheckDeadline = 300ms;
        // downloadFailures_data() expects this value in its text as "0.4 seconds", so the two have
        // to be changed together.
        time.timings.updateStall = 400ms;
        time.timings.updateProgressRedraw = 5ms;
        time.timings.updateCompleteLook = 50ms;
        // setUp() is only tried when both tools are installed; otherwise the flag stays false, and
        // the tests that need signatures hand it to MENDORA_REQUIRE_REAL_PART before anything
        // else.
        signingReady = SignedInstallers::toolsThere() && signing.setUp();
        if (signingReady)
            goodInstaller = signing.signedBy(kPublisher);
        // Read right away, because the next successful signedBy() replaces it.
        goodCertificate = signing.lastCertificate();
        signingReady = signingReady && !goodInstaller.isEmpty();
        if (!signingReady)
            qWarning("cannot sign test installers: %s", qPrintable(signing.error()));
        // The third field, the thumbprint, stays empty, so this check goes by the publisher's name
        // and organisation. thumbprintPinsOneCertificate() builds checks of its own with that
        // field filled in.
        trust = std::make_unique<RecordingCheck>(CodeSignatureCheck::Signer{kPublisher, kOrganisation, {}},
                                                 signing.caBundle());
        trust->steps = &steps;
        CodeSignatureCheck::install(trust.get());
        launcher.steps = &steps;
        InstallerLauncher::install(&launcher);
        // Made once for all tests, since each front has openssl make a key and certificate. The
        // port 0 is only a start value: init() sets the real one before any test connects.
        tls = std::make_unique<TlsFront>(0);
        if (!tls->started())
            qWarning("no HTTPS test site: %s", qPrintable(tls->error()));
        // Changes the default TLS configuration of the process, so it comes before the first
        // controller makes a request.
        tls->trust();
    }
    void init() {
        site = std::make_unique<FakeHttpServer>();
        // A test that does not care about the manifest gets a quick 404 and no banner; the others
        // replace this route before they open a controller.
        site->route("GET /mendora/version.json", 404, "");
        MENDORA_REQUIRE_REAL_PART(tls->started(), "openssl (the HTTPS test site's certificate)");
        // Each new site listens on a port of its own while the front lives through all tests, so
        // the front is pointed at the new site every time.
        tls->setBackendPort(quint16(QUrl(site->baseUrl()).port()));
        temp = std::make_unique<QTemporaryDir>();
        steps.clear();
        snacks.clear();
        statuses.clear();
        // The launcher is one object for the whole run, so whatever a test set or recorded in it
        // has to be put back here.
        launcher.windows = false;
        launcher.startWorks = true;
        launcher.started.clear();
        launcher.workingFolder.clear();
        launcher.shortForm.clear();
        // Not empty after a successful hand-over, which ends with the installer still held; left
        // as it is, a release in the next test could be counted for it.
        launcher.held.clear();
        launcher.releases = 0;
        launcher.quits = 0;
    }
    // The controller goes while the site, the folder, the launcher and the check it works with
    // still exist; init() replaces the site and the folder only later.
    void cleanup() { update.reset(); }

    // ---- the maker's version manifest ----

    void manifestBanner_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no banner
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("url"); // "fallback": the site's /download next to the manifest
        // The rows rest on a running version of 7.5.0. Missing parts do no harm: 7.6 is newer by
        // its second number and 8 by its first, while 7.5.1 wins only by its third.
        QTest::newRow("newer minor, all keys") << 200
                                               << QByteArray("{\"version\":\"7.6\",\"download_url\":\"https:/"
                                                             "/get.example.com/m.exe\",\"notes\":\"Chat\"}")
                                               << "Mendora v7.6 is available"
                                               << "Chat"
                                               << "https://get.example.com/m.exe";
        QTest::newRow("newer patch, no download_url")
            << 200 << QByteArray(R"({"version":"7.5.1"})") << "Mendora v7.5.1 is available"
            << ""
            << "fallback";
        // A null key is treated like a missing one, so the banner appears with empty notes and the
        // fallback address.
        QTest::newRow("null download_url and notes")
            << 200 << QByteArray(R"({"version":"8","download_url":null,"notes":null})")
            << "Mendora v8 is available"
            << ""
            << "fallback";
        QTest::newRow("same version") << 200 << QByteArray(R"({"version":"7.5.0","notes":"x"})") << ""
                                      << ""
                                      << "";
        QTest::newRow("lower version") << 200 << QByteArray(R"({"version":"7.4.9"})") << ""
                                       << ""
                                       << "";
        QTest::newRow("empty version") << 200 << QByteArray(R"({"version":""})") << ""
                                       << ""
                                       << "";
        QTest::newRow("null version") << 200 << QByteArray(R"({"version":null})") << ""
                                      << ""
                                      << "";
        QTest::newRow("no version") << 200 << QByteArray(R"({"notes":"x"})") << ""
                                    << ""
                                    << "";
        QTest::newRow("suffix") << 200 << QByteArray(R"({"version":"7.6.0-beta"})") << ""
                                << ""
                                << "";
        QTest::newRow("fourth component only") << 200 << QByteArray(R"({"version":"7.5.0.1"})") << ""
                                               << ""
                                               << "";
        QTest::newRow("version not text") << 200 << QByteArray(R"({"version":7.6})") << ""
                                          << ""
                                          << "";
        // The version is newer here and in the next row, so it is the wrong type of the other key
        // that refuses the manifest, and it refuses the whole of it instead of just dropping that
        // key.
        QTest::newRow("notes not text") << 200 << QByteArray(R"({"version":"7.6","notes":["a"]})") << ""
                                        << ""
                                        << "";
        QTest::newRow("download_url not text")
            << 200 << QByteArray(R"({"version":"7.6","download_url":1})") << ""
            << ""
            << "";
        QTest::newRow("not an object") << 200 << QByteArray(R"(["7.6"])") << ""
                                       << ""
                                       << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>7.6</html>") << ""
                                  << ""
                                  << "";
        // The body alone would give a banner, and 203 is a success status as well, so this row
        // shows that exactly 200 is asked for.
        QTest::newRow("status other than 200") << 203 << QByteArray(R"({"version":"7.6"})") << ""
                                               << ""
                                               << "";
        QTest::newRow("not found") << 404 << QByteArray(R"({"version":"7.6"})") << ""
                                   << ""
                                   << "";
    }
    void manifestBanner() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, notes);
        QFETCH(QString, url);
        site->route("GET /mendora/version.json", status, body);
        openController();
        // Exactly one request, whatever the answer was: a refused manifest is not asked for again.
        QCOMPARE(site->requestsTo("GET /mendora/version.json").size(), 1);
        QCOMPARE(update->bannerVisible(), !title.isEmpty());
        if (title.isEmpty())
            return;
        QCOMPARE(update->bannerTitle(), title);
        QCOMPARE(update->bannerNotes(), notes);
        // The site's port is known only at run time, so the table holds the word "fallback" and
        // the address is put together here.
        QCOMPARE(update->bannerUrl(),
                 url == u"fallback" ? site->baseUrl() + QStringLiteral("/mendora/download") : url);
    }

    void manifestFailuresAreSilent() {
        site->route("GET /mendora/version.json", 0, ""); // never answers
        // Returns only because the controller's own deadline of 300 ms ends the check; the site
        // leaves the request open.
        openController();
        QVERIFY(!update->bannerVisible());
        QVERIFY(snacks.isEmpty());

        // Set up by hand, since openController() would use the site's address. This time the
        // failure is a refused connection instead of a missing answer.
        update = std::make_unique<UpdateController>();
        update->setManifestUrl(QUrl(QStringLiteral("http://127.0.0.1:%1/version.json").arg(closedPort())));
        QSignalSpy checked(update.get(), &UpdateController::checkFinished);
        update->open(time);
        QVERIFY(checked.wait(5000));
        QVERIFY(!update->bannerVisible());
    }

    // A dashboard closed before the check's wait is over asks nothing and shows nothing.
    void closedDashboardSkipsTheCheck() {
        site->route("GET /mendora/version.json", 200, R"({"version":"9.0.0"})");
        update = std::make_unique<UpdateController>();
        update->setManifestUrl(QUrl(site->baseUrl() + QStringLiteral("/mendora/version.json")));
        QSignalSpy checked(update.get(), &UpdateController::checkFinished);
        update->open(time);
        // No event loop runs between open() and close(), so the 10 ms delay cannot be over yet.
        // The signal still comes for a skipped check, which gives the test something to wait for.
        update->close();
        QVERIFY(checked.wait(5000));
        // The route offers 9.0.0, which would show a banner, so its absence means something only
        // together with the empty list of requests.
        QVERIFY(site->requests().isEmpty());
        QVERIFY(!update->bannerVisible());

        // Opened again (Switch Server): checked once more.
        update->open(time);
        // The same spy serves both rounds, because wait() looks for a new signal and is not
        // satisfied by the one already counted.
        QVERIFY(checked.wait(5000));
        QCOMPARE(site->requests().size(), 1);
        QVERIFY(update->bannerVisible());
    }

    void bannerActions() {
        site->route("GET /mendora/version.json", 200,
                    "{\"version\":\"7.6.0\",\"download_url\":\"https://dl.example.com/x\"}");
        openController();
        QVERIFY(update->bannerVisible());
        update->dismissBanner();
        QVERIFY(!update->bannerVisible());
        QVERIFY(snacks.isEmpty());

        openController();
        QVERIFY(update->bannerVisible());
        // Other text goes in first, so the link found afterwards can only have come from
        // copyDownloadLink().
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        update->copyDownloadLink();
        QVERIFY(!update->bannerVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://dl.example.com/x"));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Download link copied: https://dl.example.com/x"));
        QCOMPARE(snacks[0].color, QColor(0xFF1A3A1Au));
    }

    // ---- the server's offer ----

    void offerStrip_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QString>("title"); // empty: the offer is ignored, no strip
        QTest::newRow("version and notes")
            << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":"Chat"})")
            << "Update v7.6.0 available — Chat";
        QTest::newRow("empty notes") << QByteArray(
                                            R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":""})")
                                     << "Update v7.6.0 available";
        QTest::newRow("no notes") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"8.0"})")
                                  << "Update v8.0 available";
        QTest::newRow("newer patch") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.5.1"})")
                                     << "Update v7.5.1 available";
        // Only forward: this very version, an older one, or one that cannot be compared is never offered.
        QTest::newRow("equal") << QByteArray(
                                      R"({"event":"UPDATE_AVAILABLE","version":"7.5.0","notes":"Chat"})")
                               << "";
        QTest::newRow("equal, fourth component")
            << offer(QStringLiteral("https://127.0.0.1:1/client.exe"), "7.5.0.9") << "";
        QTest::newRow("older patch") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.4.9"})") << "";
        // The numbers are compared from the left: 6 is below 7, so the large 99 behind it does not
        // matter.
        QTest::newRow("older major") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"6.99.0"})")
                                     << "";
        QTest::newRow("no version") << QByteArray(R"({"event":"UPDATE_AVAILABLE","notes":"Chat"})") << "";
        QTest::newRow("null version") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":null})") << "";
        QTest::newRow("version not text") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":8})") << "";
        QTest::newRow("suffix") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0-rc1"})") << "";
    }
    void offerStrip() {
        QFETCH(QByteArray, event);
        QFETCH(QString, title);
        openController();
        // Created after the controller is open, so it counts only what the offer causes: one
        // signal when it is taken and one when clearOffer() removes it, 2 in all, and none for an
        // ignored offer.
        QSignalSpy changed(update.get(), &UpdateController::offerChanged);
        update->setOffer(event);
        QCOMPARE(update->hasOffer(), !title.isEmpty());
        if (title.isEmpty()) {
            QVERIFY(changed.isEmpty());
            return;
        }
        QCOMPARE(update->offerTitle(), title);
        update->clearOffer();
        QVERIFY(!update->hasOffer());
        QCOMPARE(changed.size(), 2);
    }

    // A newer offer held is not replaced by an older one arriving later.
    void olderOfferKeepsTheNewerOne() {
        openController();
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.7.0"})");
        // Set up after the first offer, whose own signal would otherwise be counted.
        QSignalSpy changed(update.get(), &UpdateController::offerChanged);
        update->setOffer(offer(QStringLiteral("https://127.0.0.1:1/old.exe"), "7.4.0"));
        QVERIFY(changed.isEmpty());
        QCOMPARE(update->offerTitle(), QStringLiteral("Update v7.7.0 available"));
    }

    void newOfferReplacesAndClosingClears() {
        openController();
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0"})");
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.7.0"})");
        QCOMPARE(update->offerTitle(), QStringLiteral("Update v7.7.0 available"));
        // Closing does two things that are checked in turn: it drops the offer held, and it makes
        // later ones count for nothing, even 7.8.0, which an open dashboard would take.
        update->close();
        QVERIFY(!update->hasOffer());
        update->setOffer(
            R"({"event":"UPDATE_AVAILABLE","version":"7.8.0"})"); // a closed dashboard holds none
        QVERIFY(!update->hasOffer());
    }

    // ---- the download ----

    void offerWithoutInstallerDoesNothing_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("held"); // whether the dashboard holds it as an offer at all
        // The first three rows carry a newer version, so the strip shows them, and only the
        // address of an installer is lacking. In the other three the version itself is the reason,
        // and the offer is not held either.
        QTest::newRow("no client_url")
            << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0"})") << true;
        QTest::newRow("empty") << QByteArray(
                                      R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","client_url":""})")
                               << true;
        QTest::newRow("null") << QByteArray(
                                     R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","client_url":null})")
                              << true;
        // An installer of this version or an older one is never fetched, even when handed over directly.
        QTest::newRow("equal version")
            << offer(QStringLiteral("https://127.0.0.1:1/client.exe"), "7.5.0") << false;
        QTest::newRow("older version")
            << offer(QStringLiteral("https://127.0.0.1:1/client.exe"), "7.4.2") << false;
        QTest::newRow("no version")
            << QByteArray(
                   "{\"event\":\"UPDATE_AVAILABLE\",\"client_url\":\"https://127.0.0.1:1/client.exe\"}")
            << false;
    }
    void offerWithoutInstallerDoesNothing() {
        QFETCH(QByteArray, event);
        QFETCH(bool, held);
        openController();
        // A spy, because installing() looked at afterwards would miss a state that switched on and
        // off again.
        QSignalSpy installing(update.get(), &UpdateController::installingChanged);
        install(event);
        QVERIFY(installing.isEmpty());
        QVERIFY(snacks.isEmpty());
        QVERIFY(statuses.isEmpty());
        QCOMPARE(site->requests().size(), 1); // the manifest only
        QCOMPARE(update->hasOffer(), held);
        QVERIFY(update->installerPath().isEmpty());
        // Not even the update's own folder was made, so the refusal comes before anything is
        // written.
        QVERIFY(QDir(temp->path()).isEmpty());
    }

    void downloadShowsProgress_data() {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("content length") << true;
        QTest::newRow("no content length") << false;
    }
    void downloadShowsProgress() {
        QFETCH(bool, withLength);
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        // A 2.5 MB installer: the signed program with padding after its signature would break it, so
        // the padding goes in a file of its own and only the small signed one is checked at the end.
        QByteArray big = goodInstaller;
        // 5 * 524288 is 2621440 bytes, which at 1048576 to the MB gives exactly the "2.5 MB"
        // expected in the texts below.
        site->routeStream("GET /big.exe", {QByteArray(5 * 524288, 'x'), withLength, 5, false});
        site->routeStream("GET /client.exe", {goodInstaller, withLength, 3, false});
        openController();

        // Collects the fraction at every progress signal, repeats included, beside the texts that
        // openController() collects.
        QList<double> fractions;
        connect(update.get(), &UpdateController::progressChanged, this,
                [&] { fractions << update->installFraction(); });
        install(offer(secure("/big.exe")));
        // Texts in order: connecting, growing amounts, then the refusal of a file that is no program.
        QCOMPARE(statuses.first(), QStringLiteral("Connecting..."));
        const QStringList downloading = statuses.mid(1);
        QVERIFY2(downloading.size() >= 2, qPrintable(statuses.join(u'|')));
        const QString last = withLength ? QStringLiteral("Downloading... 2.5 MB / 2.5 MB")
                                        : QStringLiteral("Downloading... 2.5 MB");
        QCOMPARE(downloading.last(), last);
        const QRegularExpression form(withLength
                                          ? QStringLiteral(R"(^Downloading\.\.\. (\d+\.\d) MB / 2\.5 MB$)")
                                          : QStringLiteral(R"(^Downloading\.\.\. (\d+\.\d) MB$)"));
        // Starts below zero so that a first amount of 0.0 passes. Equal neighbours are allowed
        // because the amounts are rounded to a tenth.
        double previous = -1;
        for (const QString &s : downloading) {
            const auto m = form.match(s);
            QVERIFY2(m.hasMatch(), qPrintable(s));
            QVERIFY(m.captured(1).toDouble() >= previous);
            previous = m.captured(1).toDouble();
        }
        // With a length the fraction has to pass through values between 0 and 1 and end at exactly
        // 1.0. Without one the total is unknown, so it stays 0 throughout and only the amount
        // grows.
        if (withLength) {
            QVERIFY(fractions.last() == 1.0);
            QVERIFY(
                std::any_of(fractions.cbegin(), fractions.cend(), [](double f) { return f > 0 && f < 1; }));
        } else {
            QVERIFY(std::all_of(fractions.cbegin(), fractions.cend(), [](double f) { return f == 0; }));
        }
        // The file of x bytes arrives whole and is refused only by the check that follows, so the
        // one snack is an error although the progress reached its end.
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks[0].text.startsWith(QStringLiteral("Update error: ")));

        // The refused file went with its folder.
        QCOMPARE(QDir(temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());

        // The real installer, verified: kept where it was written, and nothing is started here.
        snacks.clear();
        // launcher.windows is false here, so the update ends with the verified file being
        // reported, without script, start or quit.
        install(offer(secure("/client.exe")));
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Installer verified: %1").arg(installer()));
        QFile kept(installer());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), goodInstaller);
        QVERIFY(launcher.started.isEmpty());
        QCOMPARE(launcher.quits, 0);
    }

    // Each update downloads into a folder of its own: made fresh, with a random name, for the user
    // alone. A file already lying in the temporary folder under the installer's name is never used.
    void eachUpdateGetsAFreshFolder() {
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        site->routeStream("GET /client.exe", {goodInstaller, true, 2, false});
        // Lies directly in the temporary folder, while the update writes a file of the same name
        // one level deeper. Its content is compared at the end to show that it was neither
        // overwritten nor removed.
        QFile planted(temp->filePath(QStringLiteral("md_client_update.exe")));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("planted");
        planted.close();
        openController();
        QStringList folders;
        // Both rounds use the same controller and the same offer, so different folder names can
        // only come from a new folder being made for each update.
        for (int attempt = 0; attempt < 2; ++attempt) {
            snacks.clear();
            install(offer(secure("/client.exe")));
            QCOMPARE(snacks.size(), 1);
            QCOMPARE(snacks[0].text, QStringLiteral("Installer verified: %1").arg(installer()));
            const QFileInfo file(installer());
            QCOMPARE(file.fileName(), QStringLiteral("md_client_update.exe"));
            const QFileInfo folder(file.absolutePath());
            QCOMPARE(folder.absolutePath(), QFileInfo(temp->path()).absoluteFilePath());
            QVERIFY2(QRegularExpression(QStringLiteral("^mendora-update-[A-Za-z0-9]{6}$"))
                         .match(folder.fileName())
                         .hasMatch(),
                     qPrintable(folder.fileName()));
            // Masked with every group and other bit, the permissions have to come out empty; the
            // owner's own bits are left out of the comparison.
            QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());
            QCOMPARE(update->launcherPath(),
                     QDir::toNativeSeparators(folder.absoluteFilePath() + "/md_client_launcher.bat"));
            folders << folder.fileName();
        }
        QVERIFY(folders[0] != folders[1]);
        QVERIFY(planted.open(QIODevice::ReadOnly));
        QCOMPARE(planted.readAll(), QByteArray("planted"));
    }

    void refusedInstallerIsDeleted_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("unsigned") << "unsigned"
                                  << "The installer is not signed";
        QTest::newRow("another publisher")
            << "other"
            << "The installer is signed by \"Someone Else\", not by \"Mendora Test Publisher\"";
        // This row and the next carry the right common name, so the organisation alone refuses
        // them. A certificate without one is compared as having an empty organisation, not waved
        // through.
        QTest::newRow("the publisher's name, another organisation")
            << "other organisation"
            << "The installer is signed by \"Mendora Test Publisher\" of \"Mendora Tests Ltd\", not of "
               "\"Mendora Tests\"";
        QTest::newRow("the publisher's name, no organisation")
            << "no organisation"
            << "The installer is signed by \"Mendora Test Publisher\" of \"\", not of \"Mendora Tests\"";
        // Signed in the right name and organisation, so only the issuing root can be the reason
        // for the refusal.
        QTest::newRow("untrusted root")
            << "foreign"
            << "The installer's signature is not valid or not from a trusted issuer";
        QTest::newRow("changed after signing")
            << "tampered"
            << "The installer's signature is not valid or not from a trusted issuer";
        // Shows that a file which is no Windows program at all gets the same answer as an unsigned
        // one.
        QTest::newRow("an error page") << "html"
                                       << "The installer is not signed";
    }
    void refusedInstallerIsDeleted() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        QByteArray body;
        if (kind == u"unsigned") {
            body = SignedInstallers::unsignedProgram();
        } else if (kind == u"other") {
            body = signing.signedBy(QStringLiteral("Someone Else"));
        } else if (kind == u"other organisation") {
            body = signing.signedBy(kPublisher, false, QStringLiteral("Mendora Tests Ltd"));
        } else if (kind == u"no organisation") {
            body = signing.signedBy(kPublisher, false, QString());
        } else if (kind == u"foreign") {
            body = signing.signedBy(kPublisher, true);
        } else if (kind == u"tampered") {
            // Writing to the copy leaves goodInstaller as it is. Offset 0x200 is where
            // unsignedProgram() puts its ret; another byte there changes the signed content while
            // the headers and the signature itself stay whole.
            body = goodInstaller;
            body[0x200] = char(0x90); // the program's one instruction, after signing
        } else {
            body = "<html>Not Found</html>";
        }
        QVERIFY2(!body.isEmpty(), qPrintable(signing.error()));
        site->routeStream("GET /client.exe", {body, true, 2, false});
        launcher.windows = true; // even where installers run, a refused one never starts
        openController();
        const QByteArray event = offer(secure("/client.exe"));
        install(event);
        QVERIFY(!update->installing());
        // The path outlives the refused file, and this is what lets the next lines ask whether the
        // file and its folder are gone.
        QVERIFY(!installer().isEmpty());
        QVERIFY(!QFile::exists(installer()));
        QVERIFY(!QFileInfo::exists(QFileInfo(installer()).absolutePath())); // its folder went too
        // Held before it was checked, and let go once refused.
        QCOMPARE(steps.mid(0, 2), (QStringList{"hold", "verify"}));
        QCOMPARE(launcher.releases, 1);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: ") + error);
        QCOMPARE(snacks[0].color, QColor(0xFFC62828u));
        QCOMPARE(snacks[0].ms, 8000);
        // A refusal ends the attempt, not the offer.
        QVERIFY(update->hasOffer()); // "Update App" can be pressed again
        QVERIFY(launcher.started.isEmpty());
        QCOMPARE(launcher.quits, 0);
        QVERIFY(!statuses.contains(QStringLiteral("Download complete. Closing app to install...")));
    }

    // Pinned to one certificate by its thumbprint: that certificate is accepted whatever its subject,
    // any other refused, even one with the very same subject.
    void thumbprintPinsOneCertificate_data() {
        QTest::addColumn<QString>("pinned");    // whose certificate is pinned: "good" or "stranger"
        QTest::addColumn<QString>("form");      // "sha1", "sha1 spelt loosely", "sha256" or "not hex"
        QTest::addColumn<QString>("installer"); // "good", "same subject" or "stranger"
        QTest::addColumn<bool>("accepted");
        QTest::newRow("its SHA-1") << "good"
                                   << "sha1"
                                   << "good" << true;
        QTest::newRow("its SHA-1, lower case with colons") << "good"
                                                           << "sha1 spelt loosely"
                                                           << "good" << true;
        QTest::newRow("its SHA-256") << "good"
                                     << "sha256"
                                     << "good" << true;
        // Made by a new signedBy() call with the same name and organisation: the subject is equal,
        // but key and serial number differ, and so does the digest. In this row and the next a
        // check by subject would accept the installer.
        QTest::newRow("same subject, another certificate") << "good"
                                                           << "sha1"
                                                           << "same subject" << false;
        QTest::newRow("same subject, another certificate, SHA-256") << "good"
                                                                    << "sha256"
                                                                    << "same subject" << false;
        // The name does not match the publisher the check is given, yet the installer is accepted:
        // a pinned thumbprint takes the place of the subject.
        QTest::newRow("another subject, pinned") << "stranger"
                                                 << "sha1"
                                                 << "stranger" << true;
        // Even the good installer is refused here, so a thumbprint that cannot be read does not
        // fall back to name and organisation.
        QTest::newRow("not a thumbprint") << "good"
                                          << "not hex"
                                          << "good" << false;
    }
    void thumbprintPinsOneCertificate() {
        QFETCH(QString, pinned);
        QFETCH(QString, form);
        QFETCH(QString, installer);
        QFETCH(bool, accepted);
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        QByteArray body = goodInstaller;
        QByteArray certificate = goodCertificate;
        // For "same subject" the good certificate stays the pinned one while the installer comes
        // from a new signer, so the two do not match. Only "stranger" pins the certificate that
        // signedBy() has just used.
        if (installer != u"good") {
            body = signing.signedBy(installer == u"stranger" ? QStringLiteral("Someone Else") : kPublisher);
            QVERIFY2(!body.isEmpty(), qPrintable(signing.error()));
            if (pinned == u"stranger")
                certificate = signing.lastCertificate();
        }
        const QSslCertificate cert(certificate, QSsl::Pem);
        QVERIFY(!cert.isNull());
        QString thumbprint = QString::fromLatin1(
            cert.digest(form == u"sha256" ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1)
                .toHex()
                .toUpper());
        if (form == u"sha1 spelt loosely") {
            QString spelt;
            // Takes two digits at a time and puts a colon before each pair but the first: A1B2C3
            // becomes a1:b2:c3.
            for (qsizetype i = 0; i < thumbprint.size(); i += 2)
                spelt += (i ? QStringLiteral(":") : QString()) + thumbprint.mid(i, 2).toLower();
            thumbprint = spelt;
        } else if (form == u"not hex") {
            thumbprint = QStringLiteral("Mendora Test Publisher");
        }
        QFile file(temp->filePath(QStringLiteral("pinned.exe")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        // Used directly, without a controller or a download, so only the verdict on the file is
        // under test. It is separate from the installed check, which goes on without a thumbprint.
        CodeSignatureCheck check({kPublisher, kOrganisation, thumbprint}, signing.caBundle());
        const QString error = QCoro::waitFor(check.verify(file.fileName()));
        // The message repeats the thumbprint just as it was configured, so the expected text is
        // built from the same string.
        QCOMPARE(error,
                 accepted ? QString()
                          : QStringLiteral("The installer is not signed with the certificate ") + thumbprint);
    }

    void downloadFailures_data() {
        QTest::addColumn<QString>("address"); // "{site}", "{tls}" and "{closed}" filled in
        QTest::addColumn<QString>("error");
        QTest::newRow("nobody listening") << "https://127.0.0.1:{closed}/client.exe"
                                          << "Connection refused";
        QTest::newRow("no data") << "{tls}/silent.exe"
                                 << "Download stalled: no data for 0.4 seconds";
        QTest::newRow("not an address") << "client.exe"
                                        << "The installer address is not valid: client.exe";
        QTest::newRow("not web") << "file:///etc/passwd"
                                 << "The installer address is not valid: file:///etc/passwd";
        // A plain download could be swapped by anyone on the way: refused before anything is asked.
        QTest::newRow("plain http") << "{site}/client.exe"
                                    << "the installer address is not secure: {site}/client.exe";
        // The scheme is recognised whatever its case. The message has it in lower case because
        // QUrl normalises schemes that way.
        QTest::newRow("plain http, upper case")
            << "HTTP://127.0.0.1:{closed}/client.exe"
            << "the installer address is not secure: http://127.0.0.1:{closed}/client.exe";
    }
    void downloadFailures() {
        QFETCH(QString, address);
        QFETCH(QString, error);
        site->route("GET /silent.exe", 0, "");
        // The plain address would really be answered, so finding no request for it at the end
        // shows that the controller never asked.
        site->routeStream("GET /client.exe", {QByteArray("MZ"), true, 1, false});
        openController();
        // The ports are known only now, so the table holds placeholders. Address and expected text
        // are filled in alike, since some messages repeat the address.
        const QString closed = QString::number(closedPort());
        for (QString *text : {&address, &error})
            text->replace(QStringLiteral("{site}"), site->baseUrl())
                .replace(QStringLiteral("{tls}"), tls->baseUrl())
                .replace(QStringLiteral("{closed}"), closed);
        install(offer(address));
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: ") + error);
        QCOMPARE(snacks[0].color, QColor(0xFFC62828u));
        QVERIFY(update->hasOffer());
        QVERIFY(site->requestsTo("GET /client.exe").isEmpty());
        QVERIFY(steps.isEmpty()); // nothing held, nothing checked
        QCOMPARE(QDir(temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    }

    void unwritableTempFolderFails() {
        site->routeStream("GET /client.exe", {QByteArray("MZ"), true, 1, false});
        openController();
        const QString missing = temp->filePath(QStringLiteral("missing/folder"));
        // Has to come after openController(), which sets the ordinary folder. The parent is
        // missing as well, so no folder for the update can be made there.
        update->setTempFolder(missing);
        install(offer(secure("/client.exe")));
        QCOMPARE(snacks.size(), 1);
        QVERIFY2(
            snacks[0].text.startsWith(
                QStringLiteral("Update error: Cannot write %1: ").arg(QDir::toNativeSeparators(missing))),
            qPrintable(snacks[0].text));
        // The folder is tried before the network: when it cannot be made, the installer is never
        // requested.
        QVERIFY(site->requestsTo("GET /client.exe").isEmpty());
    }

    // ---- where installers run: the launcher and the end of the program ----

    void handOverStartsTheLauncherAndEnds_data() {
        // Empty means that scriptPath() gives the path back unchanged. The other row gives a
        // different spelling for the script only; the file itself is still found under
        // installer().
        QTest::addColumn<QString>("shortForm");
        QTest::newRow("by its path") << QString();
        QTest::newRow("by its short name")
            << QStringLiteral(R"(C:\Users\JOS~1\AppData\Local\Temp\MENDOR~1\MD_CLI~1.EXE)");
    }
    void handOverStartsTheLauncherAndEnds() {
        QFETCH(QString, shortForm);
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        launcher.shortForm = shortForm;
        site->routeStream("GET /client.exe", {goodInstaller, true, 3, false});
        launcher.windows = true;
        openController();
        // The completion text shows only in passing, so its state is caught in a handler: still
        // installing, the fraction at 1.0 and no launcher started. Looking after install() would
        // be too late, as the launcher has been started by then.
        bool completeShownWhileOpen = false;
        connect(update.get(), &UpdateController::progressChanged, this, [&] {
            if (update->installStatus() == u"Download complete. Closing app to install...")
                completeShownWhileOpen =
                    update->installing() && update->installFraction() == 1.0 && launcher.started.isEmpty();
        });
        install(offer(secure("/client.exe")));
        QVERIFY(completeShownWhileOpen);
        QVERIFY(snacks.isEmpty());
        QCOMPARE(launcher.quits, 1);
        const QString script = update->launcherPath();
        // Held unchangeable before its check, until the launcher it is handed to has run it.
        QCOMPARE(steps, (QStringList{"hold", "verify", "start"}));
        QCOMPARE(launcher.held, installer());
        // Unlike after a refusal, nothing is let go here: the hold has to last while the launcher
        // runs the installer.
        QCOMPARE(launcher.releases, 0);
        // cmd.exe by its full path, in the update's own folder, naming the script without a path.
        QCOMPARE(launcher.started.size(), 1);
        QCOMPARE(launcher.started[0].first, kSystemFolder + QStringLiteral("\\cmd.exe"));
        QCOMPARE(launcher.started[0].second, (QStringList{"/c", "md_client_launcher.bat"}));
        // Both sides are brought to the platform's separator first: backslashes on Windows, while
        // elsewhere the slashes stay as they are.
        QCOMPARE(QDir::toNativeSeparators(launcher.workingFolder),
                 QFileInfo(script).absolutePath().replace(u'/', QDir::separator()));
        QCOMPARE(QFileInfo(script).absolutePath(), QFileInfo(installer()).absolutePath());
        QFile written(script);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The script names the installer as the system spells it most plainly.
        QCOMPARE(written.readAll(), LauncherScript::text(shortForm.isEmpty() ? installer() : shortForm));
        QFile kept(installer());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), goodInstaller);
    }

    void launcherThatCannotStartKeepsTheClient() {
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        site->routeStream("GET /client.exe", {goodInstaller, false, 2, false});
        launcher.windows = true;
        // startDetached() now answers false, although the installer has passed its check by then.
        launcher.startWorks = false;
        openController();
        install(offer(secure("/client.exe")));
        // A failed start takes the hand-over back: the program stays open, the hold is released,
        // the folder is deleted and the offer remains for another try.
        QCOMPARE(launcher.quits, 0);
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: Cannot start the installer's launcher"));
        QVERIFY(update->hasOffer());
        QCOMPARE(launcher.releases, 1);
        QVERIFY(!QFileInfo::exists(QFileInfo(installer()).absolutePath()));
    }
};

// The class uses Q_OBJECT inside a source file, so the code moc makes for it has to be included
// after the class, as the next line does.
MENDORA_TEST_MAIN(UpdateFlowTest)
#include "UpdateFlowTest.moc"
