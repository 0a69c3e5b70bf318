#include "FakeHttpServer.h"
#include "SignedInstallers.h"
#include "TestEnv.h"
#include "platform/CodeSignature.h"
#include "platform/InstallerLauncher.h"
#include "update/LauncherScript.h"
#include "update/UpdateController.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>

using namespace std::chrono_literals;

namespace {
const QString kPublisher = QStringLiteral("Mendora Test Publisher");

/// Stands in for the system: records what would have been started and whether the program ended.
struct RecordingLauncher : InstallerLauncher {
    bool windows = false;
    bool startWorks = true;
    QList<QPair<QString, QStringList>> started;
    int quits = 0;
    [[nodiscard]] bool runsInstallers() const override { return windows; }
    bool startDetached(const QString &program, const QStringList &arguments) override {
        started << qMakePair(program, arguments);
        return startWorks;
    }
    void quit() override { ++quits; }
};

struct Snack {
    QString text;
    QColor color;
    int ms = 0;
};

QByteArray offer(const QString &clientUrl, const QString &version = QStringLiteral("7.6.0")) {
    return QStringLiteral(R"({"event":"UPDATE_AVAILABLE","version":"%1","notes":"Faster board","client_url":"%2"})")
        .arg(version, clientUrl)
        .toUtf8();
}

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
    QByteArray goodInstaller;
    std::unique_ptr<CodeSignatureCheck> trust;
    std::unique_ptr<FakeHttpServer> site;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<UpdateController> update;
    RecordingLauncher launcher;
    QList<Snack> snacks;
    QStringList statuses; // the dialog's status line, each change once

    /// A dashboard's update state, open, on the test site, writing into its own temporary folder.
    void openController() {
        update = std::make_unique<UpdateController>();
        update->setManifestUrl(QUrl(site->baseUrl() + QStringLiteral("/mendora/version.json")));
        update->setTempFolder(temp->path());
        connect(update.get(), &UpdateController::snack, this,
                [this](const QString &text, const QColor &color, int ms) { snacks << Snack{text, color, ms}; });
        connect(update.get(), &UpdateController::progressChanged, this, [this] {
            if (statuses.isEmpty() || statuses.last() != update->installStatus())
                statuses << update->installStatus();
        });
        QSignalSpy checked(update.get(), &UpdateController::checkFinished);
        update->open(time);
        QVERIFY(checked.wait(5000)); // the manifest check is done before the test goes on
    }
    /// Runs "Update App" for this offer to its end.
    void install(const QByteArray &event) {
        update->setOffer(event);
        QCoro::waitFor(update->_installClientUpdate(event));
    }
    [[nodiscard]] QString installer() const { return update->installerPath(); }

  private Q_SLOTS:
    void initTestCase() {
        time.timings.updateCheckDelay = 10ms;
        time.timings.updateCheckDeadline = 300ms;
        time.timings.updateStall = 400ms;
        time.timings.updateProgressRedraw = 5ms;
        time.timings.updateCompleteLook = 50ms;
        signingReady = SignedInstallers::toolsThere() && signing.setUp();
        if (signingReady)
            goodInstaller = signing.signedBy(kPublisher);
        signingReady = signingReady && !goodInstaller.isEmpty();
        if (!signingReady)
            qWarning("cannot sign test installers: %s", qPrintable(signing.error()));
        trust = std::make_unique<CodeSignatureCheck>(kPublisher, signing.caBundle());
        CodeSignatureCheck::install(trust.get());
        InstallerLauncher::install(&launcher);
    }
    void init() {
        site = std::make_unique<FakeHttpServer>();
        site->route("GET /mendora/version.json", 404, "");
        temp = std::make_unique<QTemporaryDir>();
        snacks.clear();
        statuses.clear();
        launcher.windows = false;
        launcher.startWorks = true;
        launcher.started.clear();
        launcher.quits = 0;
    }
    void cleanup() { update.reset(); }

    // ---- the maker's version manifest ----

    void manifestBanner_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title"); // empty: no banner
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("url"); // "fallback": the site's /download next to the manifest
        QTest::newRow("newer minor, all keys")
            << 200 << QByteArray("{\"version\":\"7.6\",\"download_url\":\"https://get.example.com/m.exe\",\"notes\":\"Chat\"}")
            << "Mendora v7.6 is available" << "Chat" << "https://get.example.com/m.exe";
        QTest::newRow("newer patch, no download_url") << 200 << QByteArray(R"({"version":"7.5.1"})")
                                                      << "Mendora v7.5.1 is available" << "" << "fallback";
        QTest::newRow("null download_url and notes")
            << 200 << QByteArray(R"({"version":"8","download_url":null,"notes":null})") << "Mendora v8 is available"
            << "" << "fallback";
        QTest::newRow("same version") << 200 << QByteArray(R"({"version":"7.5.0","notes":"x"})") << "" << "" << "";
        QTest::newRow("lower version") << 200 << QByteArray(R"({"version":"7.4.9"})") << "" << "" << "";
        QTest::newRow("empty version") << 200 << QByteArray(R"({"version":""})") << "" << "" << "";
        QTest::newRow("null version") << 200 << QByteArray(R"({"version":null})") << "" << "" << "";
        QTest::newRow("no version") << 200 << QByteArray(R"({"notes":"x"})") << "" << "" << "";
        QTest::newRow("suffix") << 200 << QByteArray(R"({"version":"7.6.0-beta"})") << "" << "" << "";
        QTest::newRow("fourth component only") << 200 << QByteArray(R"({"version":"7.5.0.1"})") << "" << "" << "";
        QTest::newRow("version not text") << 200 << QByteArray(R"({"version":7.6})") << "" << "" << "";
        QTest::newRow("notes not text") << 200 << QByteArray(R"({"version":"7.6","notes":["a"]})") << "" << "" << "";
        QTest::newRow("download_url not text")
            << 200 << QByteArray(R"({"version":"7.6","download_url":1})") << "" << "" << "";
        QTest::newRow("not an object") << 200 << QByteArray(R"(["7.6"])") << "" << "" << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>7.6</html>") << "" << "" << "";
        QTest::newRow("status other than 200") << 203 << QByteArray(R"({"version":"7.6"})") << "" << "" << "";
        QTest::newRow("not found") << 404 << QByteArray(R"({"version":"7.6"})") << "" << "" << "";
    }
    void manifestBanner() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, notes);
        QFETCH(QString, url);
        site->route("GET /mendora/version.json", status, body);
        openController();
        QCOMPARE(site->requestsTo("GET /mendora/version.json").size(), 1);
        QCOMPARE(update->bannerVisible(), !title.isEmpty());
        if (title.isEmpty())
            return;
        QCOMPARE(update->bannerTitle(), title);
        QCOMPARE(update->bannerNotes(), notes);
        QCOMPARE(update->bannerUrl(), url == u"fallback" ? site->baseUrl() + QStringLiteral("/mendora/download") : url);
    }

    void manifestFailuresAreSilent() {
        site->route("GET /mendora/version.json", 0, ""); // never answers
        openController();
        QVERIFY(!update->bannerVisible());
        QVERIFY(snacks.isEmpty());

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
        update->close();
        QVERIFY(checked.wait(5000));
        QVERIFY(site->requests().isEmpty());
        QVERIFY(!update->bannerVisible());

        // Opened again (Switch Server): checked once more.
        update->open(time);
        QVERIFY(checked.wait(5000));
        QCOMPARE(site->requests().size(), 1);
        QVERIFY(update->bannerVisible());
    }

    void bannerActions() {
        site->route("GET /mendora/version.json", 200, "{\"version\":\"7.6.0\",\"download_url\":\"https://dl.example.com/x\"}");
        openController();
        QVERIFY(update->bannerVisible());
        update->dismissBanner();
        QVERIFY(!update->bannerVisible());
        QVERIFY(snacks.isEmpty());

        openController();
        QVERIFY(update->bannerVisible());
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
        QTest::addColumn<QString>("title");
        QTest::newRow("version and notes") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":"Chat"})")
                                           << "Update v7.6.0 available — Chat";
        QTest::newRow("empty notes") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0","notes":""})")
                                     << "Update v7.6.0 available";
        QTest::newRow("no notes") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"8.0"})")
                                  << "Update v8.0 available";
        QTest::newRow("no version") << QByteArray(R"({"event":"UPDATE_AVAILABLE","notes":"Chat"})")
                                    << "Update v? available — Chat";
        QTest::newRow("null version") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":null})")
                                      << "Update v? available";
    }
    void offerStrip() {
        QFETCH(QByteArray, event);
        QFETCH(QString, title);
        openController();
        QSignalSpy changed(update.get(), &UpdateController::offerChanged);
        update->setOffer(event);
        QVERIFY(update->hasOffer());
        QCOMPARE(update->offerTitle(), title);
        update->clearOffer();
        QVERIFY(!update->hasOffer());
        QCOMPARE(changed.size(), 2);
    }

    void newOfferReplacesAndClosingClears() {
        openController();
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0"})");
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.7.0"})");
        QCOMPARE(update->offerTitle(), QStringLiteral("Update v7.7.0 available"));
        update->close();
        QVERIFY(!update->hasOffer());
        update->setOffer(R"({"event":"UPDATE_AVAILABLE","version":"7.8.0"})"); // a closed dashboard holds none
        QVERIFY(!update->hasOffer());
    }

    // ---- the download ----

    void offerWithoutInstallerDoesNothing_data() {
        QTest::addColumn<QByteArray>("event");
        QTest::newRow("no client_url") << QByteArray(R"({"event":"UPDATE_AVAILABLE","version":"7.6.0"})");
        QTest::newRow("empty") << QByteArray(R"({"event":"UPDATE_AVAILABLE","client_url":""})");
        QTest::newRow("null") << QByteArray(R"({"event":"UPDATE_AVAILABLE","client_url":null})");
    }
    void offerWithoutInstallerDoesNothing() {
        QFETCH(QByteArray, event);
        openController();
        QSignalSpy installing(update.get(), &UpdateController::installingChanged);
        install(event);
        QVERIFY(installing.isEmpty());
        QVERIFY(snacks.isEmpty());
        QCOMPARE(site->requests().size(), 1); // the manifest only
        QVERIFY(update->hasOffer());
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
        site->routeStream("GET /big.exe", {QByteArray(5 * 524288, 'x'), withLength, 5, false});
        site->routeStream("GET /client.exe", {goodInstaller, withLength, 3, false});
        openController();

        QList<double> fractions;
        connect(update.get(), &UpdateController::progressChanged, this,
                [&] { fractions << update->installFraction(); });
        install(offer(site->baseUrl() + QStringLiteral("/big.exe")));
        // Texts in order: connecting, growing amounts, then the refusal of a file that is no program.
        QCOMPARE(statuses.first(), QStringLiteral("Connecting..."));
        const QStringList downloading = statuses.mid(1);
        QVERIFY2(downloading.size() >= 2, qPrintable(statuses.join(u'|')));
        const QString last = withLength ? QStringLiteral("Downloading... 2.5 MB / 2.5 MB")
                                        : QStringLiteral("Downloading... 2.5 MB");
        QCOMPARE(downloading.last(), last);
        const QRegularExpression form(withLength ? QStringLiteral(R"(^Downloading\.\.\. (\d+\.\d) MB / 2\.5 MB$)")
                                                 : QStringLiteral(R"(^Downloading\.\.\. (\d+\.\d) MB$)"));
        double previous = -1;
        for (const QString &s : downloading) {
            const auto m = form.match(s);
            QVERIFY2(m.hasMatch(), qPrintable(s));
            QVERIFY(m.captured(1).toDouble() >= previous);
            previous = m.captured(1).toDouble();
        }
        if (withLength) {
            QVERIFY(fractions.last() == 1.0);
            QVERIFY(std::any_of(fractions.cbegin(), fractions.cend(), [](double f) { return f > 0 && f < 1; }));
        } else {
            QVERIFY(std::all_of(fractions.cbegin(), fractions.cend(), [](double f) { return f == 0; }));
        }
        QCOMPARE(snacks.size(), 1);
        QVERIFY(snacks[0].text.startsWith(QStringLiteral("Update error: ")));

        // The real installer, verified: kept where it was written, and nothing is started here.
        snacks.clear();
        install(offer(site->baseUrl() + QStringLiteral("/client.exe")));
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Installer verified: %1").arg(installer()));
        QFile kept(installer());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), goodInstaller);
        QVERIFY(launcher.started.isEmpty());
        QCOMPARE(launcher.quits, 0);
    }

    void refusedInstallerIsDeleted_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("unsigned") << "unsigned" << "The installer is not signed";
        QTest::newRow("another publisher") << "other" << "The installer is signed by \"Someone Else\", not by \"Mendora Test Publisher\"";
        QTest::newRow("untrusted root") << "foreign" << "The installer's signature is not valid or not from a trusted issuer";
        QTest::newRow("changed after signing") << "tampered" << "The installer's signature is not valid or not from a trusted issuer";
        QTest::newRow("an error page") << "html" << "The installer is not signed";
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
        } else if (kind == u"foreign") {
            body = signing.signedBy(kPublisher, true);
        } else if (kind == u"tampered") {
            body = goodInstaller;
            body[0x200] = char(0x90); // the program's one instruction, after signing
        } else {
            body = "<html>Not Found</html>";
        }
        QVERIFY2(!body.isEmpty(), qPrintable(signing.error()));
        site->routeStream("GET /client.exe", {body, true, 2, false});
        launcher.windows = true; // even where installers run, a refused one never starts
        openController();
        const QByteArray event = offer(site->baseUrl() + QStringLiteral("/client.exe"));
        install(event);
        QVERIFY(!update->installing());
        QVERIFY(!QFile::exists(installer()));
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: ") + error);
        QCOMPARE(snacks[0].color, QColor(0xFFC62828u));
        QCOMPARE(snacks[0].ms, 8000);
        QVERIFY(update->hasOffer()); // "Update App" can be pressed again
        QVERIFY(launcher.started.isEmpty());
        QCOMPARE(launcher.quits, 0);
        QVERIFY(!statuses.contains(QStringLiteral("Download complete. Closing app to install...")));
    }

    void downloadFailures_data() {
        QTest::addColumn<QString>("address"); // "{site}" and "{closed}" filled in
        QTest::addColumn<QString>("error");
        QTest::newRow("nobody listening") << "http://127.0.0.1:{closed}/client.exe" << "Connection refused";
        QTest::newRow("no data") << "{site}/silent.exe" << "Download stalled: no data for 0.4 seconds";
        QTest::newRow("not an address") << "client.exe" << "The installer address is not valid: client.exe";
        QTest::newRow("not web") << "file:///etc/passwd" << "The installer address is not valid: file:///etc/passwd";
    }
    void downloadFailures() {
        QFETCH(QString, address);
        QFETCH(QString, error);
        site->route("GET /silent.exe", 0, "");
        openController();
        address.replace(QStringLiteral("{site}"), site->baseUrl())
            .replace(QStringLiteral("{closed}"), QString::number(closedPort()));
        install(offer(address));
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: ") + error);
        QVERIFY(update->hasOffer());
    }

    void unwritableTempFolderFails() {
        site->routeStream("GET /client.exe", {QByteArray("MZ"), true, 1, false});
        openController();
        update->setTempFolder(temp->filePath(QStringLiteral("missing/folder")));
        install(offer(site->baseUrl() + QStringLiteral("/client.exe")));
        QCOMPARE(snacks.size(), 1);
        QVERIFY2(snacks[0].text.startsWith(QStringLiteral("Update error: Cannot write %1: ").arg(installer())),
                 qPrintable(snacks[0].text));
        QVERIFY(site->requestsTo("GET /client.exe").isEmpty());
    }

    // ---- where installers run: the launcher and the end of the program ----

    void handOverStartsTheLauncherAndEnds() {
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        site->routeStream("GET /client.exe", {goodInstaller, true, 3, false});
        launcher.windows = true;
        openController();
        bool completeShownWhileOpen = false;
        connect(update.get(), &UpdateController::progressChanged, this, [&] {
            if (update->installStatus() == u"Download complete. Closing app to install...")
                completeShownWhileOpen = update->installing() && update->installFraction() == 1.0 &&
                                         launcher.started.isEmpty();
        });
        install(offer(site->baseUrl() + QStringLiteral("/client.exe")));
        QVERIFY(completeShownWhileOpen);
        QVERIFY(snacks.isEmpty());
        QCOMPARE(launcher.quits, 1);
        const QString script = update->launcherPath();
        QCOMPARE(launcher.started.size(), 1);
        QCOMPARE(launcher.started[0].first, QStringLiteral("cmd.exe"));
        QCOMPARE(launcher.started[0].second, (QStringList{"/c", "start", "", "/min", script}));
        QFile written(script);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), LauncherScript::text(installer()));
        QFile kept(installer());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), goodInstaller);
    }

    void launcherThatCannotStartKeepsTheClient() {
        MENDORA_REQUIRE_REAL_PART(signingReady, "openssl and osslsigncode");
        site->routeStream("GET /client.exe", {goodInstaller, false, 2, false});
        launcher.windows = true;
        launcher.startWorks = false;
        openController();
        install(offer(site->baseUrl() + QStringLiteral("/client.exe")));
        QCOMPARE(launcher.quits, 0);
        QVERIFY(!update->installing());
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks[0].text, QStringLiteral("Update error: Cannot start the installer's launcher"));
        QVERIFY(update->hasOffer());
    }
};

MENDORA_TEST_MAIN(UpdateFlowTest)
#include "UpdateFlowTest.moc"
