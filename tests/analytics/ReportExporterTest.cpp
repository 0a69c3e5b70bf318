#include "AnalyticsFixtures.h"
#include "BoardFixtures.h"
#include "FakeHttpServer.h"
#include "TestEnv.h"
#include "analytics/AnalyticsController.h"
#include "analytics/ReportExporter.h"
#include "platform/FileSharer.h"
#include "platform/SystemOpener.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
/// The share facility as the tests see it: what it was handed, and an answer.
struct RecordingSharer : FileSharer {
    struct Shared {
        QString path, mimeType, text;
    };
    QList<Shared> shared;
    QString answer; // "" shares
    QCoro::Task<QString> share(QString path, QString mimeType, QString text) override {
        shared << Shared{path, mimeType, text};
        co_return answer;
    }
};

struct RecordingOpener : SystemOpener {
    QList<QUrl> opened;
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
    void ShowItems(const QStringList &uris, const QString &) { shown << uris; }
};
} // namespace

/// Exports written and handed on: names, overwriting, the share facility's arguments, failures.
class ReportExporterTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeHttpServer> server;
    std::unique_ptr<AnalyticsController> analytics;
    BoardFixtures::FixedClock clock;
    TimeContext time;
    RecordingSharer sharer;

    /// A controller holding this summary, loaded from the server as the screen loads it.
    void holdSummary(const char *summary) {
        server->route("GET /analytics/summary", 200, summary);
        QSignalSpy finished(analytics.get(), &AnalyticsController::loadFinished);
        analytics->open();
        QVERIFY(finished.wait());
        QVERIFY(analytics->hasData());
    }
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private Q_SLOTS:
    void init() {
        server = std::make_unique<FakeHttpServer>();
        analytics = std::make_unique<AnalyticsController>();
        time.clock = &clock;
        clock.at = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 300));
        analytics->setTimeContext(&time);
        analytics->setServerUrl(server->baseUrl());
        sharer.shared.clear();
        sharer.answer.clear();
        FileSharer::install(&sharer);
    }
    void cleanup() {
        FileSharer::install(nullptr);
        analytics.reset();
        server.reset();
    }

    void csvAndPdfAreWrittenByStampAndHandedOn() {
        holdSummary(kExportSummary);
        QTemporaryDir dir;
        ReportExporter exporter;
        exporter.setTimeContext(&time);
        exporter.setFolder(dir.path());
        exporter.setAnalytics(analytics.get());
        QSignalSpy finished(&exporter, &ReportExporter::exportFinished);
        QSignalSpy failed(&exporter, &ReportExporter::failed);

        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 1);
        const QString csvPath = dir.filePath(QStringLiteral("mendora_analytics_2025-03-07T14-05-09.csv"));
        QCOMPARE(finished.last().at(0).toString(), csvPath);
        QVERIFY(read(csvPath).startsWith("Mendora Analytics Report\nGenerated,2025-03-07T14-05-09\n"));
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
        exporter.setTimeContext(&time);
        exporter.setAnalytics(analytics.get());
        QSignalSpy finished(&exporter, &ReportExporter::exportFinished);
        QSignalSpy failed(&exporter, &ReportExporter::failed);

        // A folder that cannot be written to.
        exporter.setFolder(QStringLiteral("/proc/no-such-folder"));
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(0).toString(), QString());
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.last().at(0).toString().startsWith(QStringLiteral("CSV export failed: ")) &&
                     failed.last().at(0).toString().size() > 19,
                 qPrintable(failed.last().at(0).toString()));
        QCOMPARE(sharer.shared.size(), 0);

        // The share facility refusing.
        QTemporaryDir dir;
        exporter.setFolder(dir.path());
        sharer.answer = QStringLiteral("the share dialog went away");
        exporter.exportPdf();
        QTRY_COMPARE(finished.size(), 2);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("PDF export failed: the share dialog went away"));

        // A summary without a list the report reads.
        server->route("GET /analytics/summary", 200, R"({"today": 1})");
        QSignalSpy loaded(analytics.get(), &AnalyticsController::loadFinished);
        analytics->open();
        QVERIFY(loaded.wait());
        sharer.answer.clear();
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 3);
        QCOMPARE(failed.last().at(0).toString(),
                 QStringLiteral("CSV export failed: the summary has no \"pages_per_room\" list"));

        // Once the screen has closed, a failure is not shown.
        exporter.close();
        exporter.exportCsv();
        QTRY_COMPARE(finished.size(), 4);
        QCOMPARE(failed.size(), 3);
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
        MENDORA_REQUIRE_REAL_PART(bus.isConnected(), "a session bus");
        RecordingOpener opener;
        SystemOpener::install(&opener);

        // No file manager on the bus: the folder opens.
        QCOMPARE(QCoro::waitFor(FileSharer::current().share(path, QStringLiteral("text/csv"), QString())), QString());
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

        // A file manager answers: it shows the file, and nothing else opens.
        FakeFileManager manager;
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        QCOMPARE(QCoro::waitFor(FileSharer::current().share(path, QStringLiteral("text/csv"), QString())), QString());
        QCOMPARE(manager.shown, (QList<QStringList>{{QUrl::fromLocalFile(path).toString()}}));
        QCOMPARE(opener.opened.size(), 1);
        bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        SystemOpener::install(nullptr);

        // A file that is not there is not handed on.
        QVERIFY(!QCoro::waitFor(FileSharer::current().share(dir.filePath(QStringLiteral("gone.csv")),
                                                            QStringLiteral("text/csv"), QString()))
                     .isEmpty());
    }
};

MENDORA_TEST_MAIN(ReportExporterTest)
#include "ReportExporterTest.moc"
