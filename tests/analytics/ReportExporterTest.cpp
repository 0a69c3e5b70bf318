#include "analytics/ReportExporter.h"

#include "AnalyticsFixtures.h"
#include "BoardFixtures.h"
#include "FakeHttpServer.h"
#include "RecordingSharer.h"
#include "TestEnv.h"
#include "analytics/AnalyticsController.h"
#include "platform/FileSharer.h"
#include "platform/SystemOpener.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
struct RecordingOpener : SystemOpener {
    QList<QUrl> opened;
    // Reports success without opening anything, so no real folder window appears during the test.
    bool open(const QUrl &url) override {
        opened << url;
        return true;
    }
};

/// A file manager on the session bus, as a desktop provides it.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
  public:
    QList<QStringList> shown;
  public Q_SLOTS:
    // Exported to the bus as a method, so its name and its list of texts must match the call that
    // a file manager gets. The second argument is not recorded.
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};
} // namespace

/// Exports written and handed on: names, overwriting, the share facility's arguments, failures.
class ReportExporterTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<AnalyticsController> analytics;
    // Both the controller and the exporter get `time`, which points at this clock, so the stamp
    // stays the same until a test moves it.
    BoardFixtures::FixedClock clock;
    TimeContext time;
    RecordingSharer sharer;

    /// A controller holding this summary, loaded from the server as the screen loads it.
    void holdSummary(const char *summary) {
        server->route("GET /analytics/summary", 200, summary);
        // The spy is set up before open(), so the end of the load cannot be missed. The function
        // may be called again within a test to replace the summary.
        QSignalSpy finished(analytics.get(), &AnalyticsController::loadFinished);
        analytics->open();
        QVERIFY(finished.wait());
        QVERIFY(analytics->hasData());
    }
    /// An exporter on the test's clock, exporting what the controller holds.
    void attach(ReportExporter &exporter) {
        // Leaves the folder alone; the tests that share a file set it themselves.
        exporter.setTimeContext(&time);
        exporter.setAnalytics(analytics.get());
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a check of its first bytes simply fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private Q_SLOTS:
    void init() {
        server = std::make_unique<FakeHttpServer>();
        analytics = std::make_unique<AnalyticsController>();
        time.clock = &clock;
        // The 300 ms do not appear in any file name: the stamp is 2025-03-07T14-05-09.
        clock.at = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 300));
        analytics->setTimeContext(&time);
        analytics->setServerUrl(server->baseUrl());
        sharer.shared.clear();
        sharer.answer.clear();
        FileSharer::install(&sharer);
    }
    void cleanup() {
        FileSharer::install(nullptr);
        // The controller goes before the server it loads from. The exporters that point at it are
        // locals of the tests and are gone by now.
        analytics.reset();
        server.reset();
    }

    void csvAndPdfAreWrittenByStampAndHandedOn() {
        holdSummary(kExportSummary);
        QTemporaryDir dir;
        ReportExporter exporter;
        attach(exporter);
        exporter.setFolder(dir.path());
        QSignalSpy finished(&exporter, &ReportExporter::exportFinished);
        QSignalSpy failed(&exporter, &ReportExporter::failed);

        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 1);
        const QString csvPath = dir.filePath(QStringLiteral("mendora_analytics_2025-03-07T14-05-09.csv"));
        QCOMPARE(finished.last().at(0).toString(), csvPath);
        QVERIFY(read(csvPath).startsWith(
            "\xEF\xBB\xBFMendora Analytics Report\nGenerated,2025-03-07T14-05-09\n"));
        QCOMPARE(sharer.shared.last().path, csvPath);
        QCOMPARE(sharer.shared.last().mimeType, QStringLiteral("text/csv"));
        QCOMPARE(sharer.shared.last().text, QStringLiteral("Mendora Analytics — 2025-03-07T14-05-09"));

        exporter.exportPdf();
        QTRY_COMPARE(finished.size(), 2);
        const QString pdfPath = dir.filePath(QStringLiteral("mendora_analytics_2025-03-07T14-05-09.pdf"));
        QVERIFY(read(pdfPath).startsWith("%PDF"));
        QCOMPARE(sharer.shared.last().mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(sharer.shared.last().text, QString());
        QCOMPARE(failed.size(), 0);

        // The same kind within the same second: one file, holding the later export.
        holdSummary(kEmptySummary);
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.csv")}).size(), 1);
        QVERIFY(read(csvPath).contains("Pages Today,0\n"));
    }

    void failuresAreNoticedOnceWithTheirOwnText() {
        holdSummary(kEmptySummary);
        ReportExporter exporter;
        attach(exporter);
        QSignalSpy finished(&exporter, &ReportExporter::exportFinished);
        QSignalSpy failed(&exporter, &ReportExporter::failed);

        // A folder that cannot be written to.
        exporter.setFolder(QStringLiteral("/proc/no-such-folder"));
        // On Linux no folder can be created under /proc, whatever rights the test runs with, so
        // the write is sure to fail.
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(0).toString(), QString());
        QCOMPARE(failed.size(), 1);
        // "CSV export failed: " is 19 characters long, so a longer text means that a reason
        // follows. The reason itself is the system's and is not compared.
        QVERIFY2(failed.last().at(0).toString().startsWith(QStringLiteral("CSV export failed: ")) &&
                     failed.last().at(0).toString().size() > 19,
                 qPrintable(failed.last().at(0).toString()));
        // A file that could not be written is never handed to the sharer.
        QCOMPARE(sharer.shared.size(), 0);

        // The share facility refusing.
        QTemporaryDir dir;
        exporter.setFolder(dir.path());
        sharer.answer = QStringLiteral("the share dialog went away");
        exporter.exportPdf();
        QTRY_COMPARE(finished.size(), 2);
        // The sharer's answer is used word for word after the kind of export.
        QCOMPARE(failed.last().at(0).toString(),
                 QStringLiteral("PDF export failed: the share dialog went away"));

        // A summary without a list the report reads.
        server->route("GET /analytics/summary", 200, R"({"today": 1})");
        // The load itself succeeds with such a summary; the missing list shows only when the
        // report is built.
        QSignalSpy loaded(analytics.get(), &AnalyticsController::loadFinished);
        analytics->open();
        QVERIFY(loaded.wait());
        // Cleared so that the failure below can come only from the summary.
        sharer.answer.clear();
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(failed.last().at(0).toString(),
                 QStringLiteral("CSV export failed: the summary has no \"pages_per_room\" list"));

        // Once the screen has closed, a failure is not shown.
        exporter.close();
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 4);
        // The export still ran and finished, as the fourth finish shows, but the count of failures
        // stays at the three from above.
        QCOMPARE(failed.size(), 3);
    }

    void aCopyIsSavedWhereTheUserChooses() {
        holdSummary(kExportSummary);
        QTemporaryDir dir;
        ReportExporter exporter;
        attach(exporter);
        QSignalSpy finished(&exporter, &ReportExporter::exportFinished);
        QSignalSpy failed(&exporter, &ReportExporter::failed);
        QSignalSpy saved(&exporter, &ReportExporter::saved);

        struct Case {
            QString chosen;
            QByteArray startsWith;
        };
        const QList<Case> cases{
            {dir.filePath(QStringLiteral("report.CSV")), "\xEF\xBB\xBFMendora Analytics Report\n"},
            {dir.filePath(QStringLiteral("for the owner.pdf")), "%PDF"},
            {dir.filePath(QStringLiteral("no-extension")), "%PDF"}};
        for (const Case &c : cases) {
            sharer.chosenPath = c.chosen;
            const qsizetype before = finished.size();
            exporter.saveCopy();
            QTRY_COMPARE(finished.size(), before + 1);
            QCOMPARE(finished.last().at(0).toString(), c.chosen);
            QCOMPARE(saved.last().at(0).toString(), c.chosen);
            QVERIFY2(read(c.chosen).startsWith(c.startsWith), qPrintable(c.chosen));
        }
        QCOMPARE(sharer.asked.first(),
                 (QStringList{QStringLiteral("mendora_analytics_2025-03-07T14-05-09.pdf"),
                              QStringLiteral("PDF report (*.pdf)"), QStringLiteral("CSV data (*.csv)")}));
        QCOMPARE(sharer.shared.size(), 0); // a saved copy is not also shared
        QCOMPARE(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                     .entryList({QStringLiteral("mendora_analytics_2025-03-07T14-05-09.*")}),
                 QStringList());

        // Cancelled: nothing written, nothing said.
        sharer.chosenPath.clear();
        const qsizetype before = finished.size();
        exporter.saveCopy();
        QTRY_COMPARE(finished.size(), before + 1);
        QCOMPARE(finished.last().at(0).toString(), QString());
        QCOMPARE(failed.size(), 0);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

        // A place that cannot be written to is a failure of its kind.
        sharer.chosenPath = QStringLiteral("/proc/no-such-folder/report.pdf");
        exporter.saveCopy();
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(failed.last().at(0).toString().startsWith(QStringLiteral("PDF export failed: ")));
        QCOMPARE(saved.size(), 3);
    }

    void theSaveDialogAddsTheChosenKindsExtension() {
        FileSharer::install(nullptr); // the system's own dialog
        QTemporaryDir dir;
        QString chosen = QStringLiteral("unset");
        const QString suggested = QStringLiteral("report.pdf");
        const QStringList filters{QStringLiteral("PDF report (*.pdf)"), QStringLiteral("CSV data (*.csv)")};
        // The coroutine reads its captures through the lambda object, so `ask` and the locals it
        // refers to must live until the dialog has answered. The answer arrives in `chosen`.
        auto ask = [&]() -> QCoro::Task<> {
            chosen = co_await FileSharer::current().chooseSavePath(suggested, filters);
        };
        // Null until the dialog is up, and null for a modal window of another kind, so the tests
        // below can simply wait for it.
        auto dialog = [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); };

        // The CSV filter chosen and a bare name typed.
        QCoro::Task<> asking = ask();
        QTRY_VERIFY(dialog());
        // No question about replacing a file can then hold the test up.
        dialog()->setOption(QFileDialog::DontConfirmOverwrite);
        dialog()->setDirectory(dir.path());
        dialog()->selectNameFilter(QStringLiteral("CSV data (*.csv)"));
        // Setting the filter from code does not send the signal that a user's pick would send, so
        // it is sent by hand.
        Q_EMIT dialog()->filterSelected(QStringLiteral("CSV data (*.csv)"));
        // This is the object name of the name field in Qt's own dialog, which is a widget and can
        // be typed into from the test.
        auto *name = dialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->clear();
        QTest::keyClicks(name, QStringLiteral("weekly"));
        QTest::keyClick(name, Qt::Key_Return);
        // The typed "weekly" has no extension and gets .csv from the chosen filter, although the
        // suggested name was a PDF.
        QTRY_COMPARE(chosen, dir.filePath(QStringLiteral("weekly.csv")));

        // Cancelled.
        chosen = QStringLiteral("unset");
        // `chosen` was set back to "unset", so the empty text below is truly the dialog's answer
        // and not a leftover.
        QCoro::Task<> again = ask();
        QTRY_VERIFY(dialog());
        dialog()->reject();
        QTRY_COMPARE(chosen, QString());
    }

    void theFileManagerShowsTheFileOrItsFolderOpens() {
        FileSharer::install(nullptr); // the system's own
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x\n");
        file.close();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Both halves of this test depend on the session bus: the first on finding no file manager
        // there, the second on offering one.
        MENDORA_REQUIRE_REAL_PART(bus.isConnected(), "a session bus");
        RecordingOpener opener;
        SystemOpener::install(&opener);

        // No file manager on the bus: the folder opens.
        QCOMPARE(QCoro::waitFor(FileSharer::current().share(path, QStringLiteral("text/csv"), QString())),
                 QString());
        // The folder that holds the file is opened, not the file itself.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

        // A file manager answers: it shows the file, and nothing else opens.
        FakeFileManager manager;
        // The object is in place before the service name is taken, so a call that arrives as soon
        // as the name exists finds something to answer it.
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        // The file manager lives in this same process, and waitFor() runs an event loop, which
        // lets it answer while the test waits for the share to end.
        QCOMPARE(QCoro::waitFor(FileSharer::current().share(path, QStringLiteral("text/csv"), QString())),
                 QString());
        QCOMPARE(manager.shown, (QList<QStringList>{{QUrl::fromLocalFile(path).toString()}}));
        // The one folder is from the first half; nothing was opened in addition to the file
        // manager's window.
        QCOMPARE(opener.opened.size(), 1);
        // The service name and the object are withdrawn, since `manager` is a local and the bus
        // connection outlives it.
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        // `opener` is a local as well and must be taken out before it goes. The last check needs
        // neither of the two: for a missing file share() returns a reason, where an empty text
        // means success.
        SystemOpener::install(nullptr);

        // A file that is not there is not handed on.
        QVERIFY(!QCoro::waitFor(FileSharer::current().share(dir.filePath(QStringLiteral("gone.csv")),
                                                            QStringLiteral("text/csv"), QString()))
                     .isEmpty());
    }
};

MENDORA_TEST_MAIN(ReportExporterTest)
#include "ReportExporterTest.moc"
