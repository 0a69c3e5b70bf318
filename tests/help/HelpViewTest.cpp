#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "ViewHarness.h"
#include "ViewTest.h"
#include "core/Vendor.h"
#include "help/HelpController.h"
#include "platform/SystemOpener.h"
#include "ui/ThemeService.h"

namespace {
/// Stands in for the system: says whether it has a program for an address, and records what it
/// was asked to open.
class RecordingOpener : public SystemOpener {
  public:
    // The answer canOpen gives for any address. A test sets it to false to act out a system
    // without a suitable program.
    bool hasProgram = true;
    QList<QUrl> asked;
    QList<QUrl> opened;
    // Records the question before answering, so a refused address still shows up in asked but not
    // in opened.
    QCoro::Task<bool> canOpen(QUrl url) override {
        asked << url;
        co_return hasProgram;
    }
    // Reports success without starting anything; a test can therefore tell an opened address only
    // by its entry in the list.
    bool open(const QUrl &url) override {
        opened << url;
        return true;
    }
};
} // namespace

/// Help / User Guide through the window: the manual and the support links handed to the system.
class HelpViewTest : public ViewTest {
    Q_OBJECT
    ViewHarness harness;
    FakeHttpServer server;
    RecordingOpener opener;

    // Looks the controller up afresh below the help screen, which has to be open: the result of
    // item is used without a null check.
    HelpController *controller() { return item("helpScreen")->findChild<HelpController *>(); }

  private Q_SLOTS:
    // Leaves each test on an open help screen with an empty record. The recorder is installed
    // before the window exists, so nothing the window does can reach the real system.
    void init() {
        clearPreferences();
        ThemeService::instance().load();
        opener.hasProgram = true;
        opener.asked.clear();
        opener.opened.clear();
        SystemOpener::install(&opener);
        window = harness.openDashboard(server.baseUrl());
        QVERIFY(window);
        ViewHarness::click(item("helpButton"));
        QTRY_VERIFY(item("helpScreen") && item("helpScreen")->isVisible());
    }
    // The window goes first, while the recorder is still installed; after that the pointer to this
    // object's member is withdrawn.
    void cleanup() {
        delete window;
        window = nullptr;
        SystemOpener::install(nullptr);
    }

    void showsTheCardsInFixedColours() {
        for (const char *text : {"User Manual (PDF)", "Quick Start", "Support", MENDORA_SUPPORT_EMAIL,
                                 MENDORA_SUPPORT_PHONE, MENDORA_VENDOR_WEBSITE})
            QVERIFY2(ViewHarness::findText(window, QString::fromUtf8(text)), text);
        // The quick start as the product is now: the server's setup code, Auto-Discover, Practice
        // Setup, then paging; every step drawn.
        const QStringList steps = HelpController::quickStart();
        QCOMPARE(steps.size(), 6);
        QVERIFY(steps.at(0).contains(QStringLiteral("setup code")));
        QVERIFY(steps.at(1).contains(QStringLiteral("Auto-Discover Server")));
        QVERIFY(steps.at(2).contains(QStringLiteral("Set up this practice")));
        QVERIFY(steps.at(3).contains(QStringLiteral("Practice Setup")));
        for (const QString &step : steps)
            QVERIFY2(ViewHarness::findText(window, step), qPrintable(step));
        QVERIFY2(ViewHarness::unnamedControls(window).isEmpty(),
                 qPrintable(ViewHarness::unnamedControls(window).join(u'\n')));
        ViewHarness::saveScreenshot(window, QStringLiteral("help"));
        // Every word on the screen reaches a screen reader.
        QVERIFY2(ViewHarness::unreadTexts(window).isEmpty(),
                 qPrintable(ViewHarness::unreadTexts(window).join(u'\n')));
        ViewHarness::click(item("backButton"));
        QTRY_VERIFY(!item("helpScreen"));
    }

    void theManualIsWrittenAndOpenedEachTime() {
        QFile asset(HelpController::kManualResource);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        const QByteArray bytes = asset.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // The same path the controller is expected to write to: the manual's file name inside the
        // system's temporary directory.
        const QString path = QDir(QDir::tempPath()).filePath(HelpController::kManualFileName);
        // A copy left by an earlier run would let the test pass without anything being written.
        QFile::remove(path);
        // The first pass creates the file and the second finds it already there. Both have to end
        // with the full content on disk and one more opened address, so the size must be 1, then
        // 2.
        for (int time = 1; time <= 2; ++time) {
            // A new spy for each pass starts at zero, which is why the expected count is 1 both
            // times.
            QSignalSpy finished(controller(), &HelpController::finished);
            ViewHarness::click(item("openManualButton"));
            QTRY_COMPARE(finished.size(), 1);
            QCOMPARE(opener.opened.size(), time);
            QCOMPARE(opener.opened.last(), QUrl::fromLocalFile(path));
            QFile written(path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), bytes);
        }
        QVERIFY(
            !ViewHarness::findText(window, QStringLiteral("Could not open PDF: No PDF viewer available.")));
    }

    void withoutAPdfViewerItSaysSo() {
        // Set after init has turned it on, and before the click, since the controller asks during
        // the click's handling.
        opener.hasProgram = false;
        ViewHarness::click(item("openManualButton"));
        QTRY_VERIFY(
            ViewHarness::findText(window, QStringLiteral("Could not open PDF: No PDF viewer available.")));
        QVERIFY(opener.opened.isEmpty());
    }

    void linksGoToTheSystem_data() {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("online manual")
            << QByteArray("onlineManualButton") << QUrl(MENDORA_VENDOR_WEBSITE "/help");
        QTest::newRow("email") << QByteArray("emailRow") << QUrl("mailto:" MENDORA_SUPPORT_EMAIL);
        // The number is displayed with its spaces, but the link must carry none: a number written
        // "12 34" would become "tel:1234".
        QTest::newRow("phone") << QByteArray("phoneRow")
                               << QUrl(QStringLiteral("tel:" MENDORA_SUPPORT_PHONE).remove(u' '));
        QTest::newRow("website") << QByteArray("websiteRow") << QUrl(MENDORA_VENDOR_WEBSITE);
    }
    void linksGoToTheSystem() {
        QFETCH(QByteArray, control);
        QFETCH(QUrl, url);
        QSignalSpy finished(controller(), &HelpController::finished);
        ViewHarness::click(item(control.constData()));
        // The signal is awaited because the question to the system is a coroutine; reading the
        // list straight after the click could be too early.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(opener.opened, QList<QUrl>{url});

        // With no program for it, nothing opens and nothing is said.
        opener.hasProgram = false;
        ViewHarness::click(item(control.constData()));
        // The signal also comes when nothing was opened, so it marks the end of an attempt and not
        // its success.
        QTRY_COMPARE(finished.size(), 2);
        // The lists still hold the first click: two questions, but a single opening.
        QCOMPARE(opener.asked.size(), 2);
        QCOMPARE(opener.opened.size(), 1);
        QVERIFY(!item("snackBar")->isVisible());
    }
};

MENDORA_TEST_MAIN(HelpViewTest)
#include "HelpViewTest.moc"
