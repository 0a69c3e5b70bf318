#include "analytics/ReportExport.h"

#include "AnalyticsFixtures.h"
#include "TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {
/// Runs a tool; its standard output, or a failure naming it.
QByteArray run(const QString &program, const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
    process.start(program, arguments);
    // The failure is returned as if it were the tool's output, so the caller's comparison fails;
    // read as JSON, it gives no rows at all.
    if (!process.waitForStarted(10000))
        return "could not start " + program.toUtf8();
    process.write(input);
    // Tells the tool that its input has ended; the Python script reads to the end of its input and
    // would otherwise go on waiting.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}

/// The CSV as a spreadsheet reads it: Python's csv module, row by row, after the byte-order mark.
QList<QStringList> readBackWithPython(const QByteArray &csv) {
    const QByteArray json =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import csv, io, json, sys; "
                            "data = sys.stdin.buffer.read().decode('utf-8-sig'); "
                            "print(json.dumps(list(csv.reader(io.StringIO(data, newline='')))))")},
            csv);
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

/// The PDF's text as pdftotext lays it out.
QString pdfText(const QByteArray &pdf, QTemporaryDir &dir) {
    // The file stays in the caller's folder under this name, and
    // thePdfHoldsEveryTableAndReadsClean() opens it again from there.
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing writes out what is still buffered before the tool opens the file.
    file.close();
    // -layout keeps the cells of a table row on one line, and the final "-" sends the text to
    // standard output instead of a file.
    return QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}));
}

// Builds the document and renders it in one go; sixtyRoomsFlowOntoASecondPage() takes the two
// steps itself because it alters the summary first.
QByteArray pdfOf(const char *summary) {
    auto document = ReportExport::pdfDocument(Json::parse(summary), QStringLiteral("2025-03-07T14-05-09"));
    return ReportExport::renderPdf(*document);
}
} // namespace

/// The report's CSV and PDF, read back by the tools a practice manager's spreadsheet and PDF reader
/// stand for.
class ReportExportTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void stampAndFileName() {
        // Milliseconds are dropped, not rounded up, and the time's colons become hyphens:
        // 14:05:09.640 gives 14-05-09.
        const QString stamp = ReportExport::stamp(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 640)));
        QCOMPARE(stamp, QStringLiteral("2025-03-07T14-05-09"));
        QCOMPARE(ReportExport::filePath(QStringLiteral("/tmp"), stamp, QStringLiteral("csv")),
                 QStringLiteral("/tmp/mendora_analytics_2025-03-07T14-05-09.csv"));
    }

    void anEmptySummaryGivesEveryHeadingAndNothingUnder() {
        const QByteArray csv =
            ReportExport::csv(Json::parse(kEmptySummary), QStringLiteral("2025-03-07T14-05-09"));
        QCOMPARE(csv, QByteArray("\xEF\xBB\xBF"
                                 "Mendora Analytics Report\n"
                                 "Generated,2025-03-07T14-05-09\n"
                                 "\n"
                                 "=== SUMMARY ===\n"
                                 "Pages Today,0\n"
                                 "Pages This Week,0\n"
                                 "\n"
                                 "=== PAGES PER ROOM ===\n"
                                 "Room,Count\n"
                                 "\n"
                                 "=== DAILY TREND ===\n"
                                 "Date,Pages\n"
                                 "\n"
                                 "=== ALERT TYPE BREAKDOWN ===\n"
                                 "Alert Type,Count\n"
                                 "\n"
                                 "=== AVG RESPONSE TIME BY ROOM ===\n"
                                 "Room,Avg Seconds,Total Acked\n"
                                 "\n"
                                 "=== AI INSIGHTS ===\n"));
    }

    void csvFieldsStayInTheirColumns() {
        const QByteArray csv =
            ReportExport::csv(Json::parse(kExportSummary), QStringLiteral("2025-03-07T14-05-09"));
        const QList<QStringList> rows = readBackWithPython(csv);
        // Guards the lookups below and prints the raw CSV on failure; a Python that did not run
        // gives no rows and stops here.
        QVERIFY2(rows.size() > 20, csv.constData());
        // Offset 1 is the line right below a section's heading. In a table that line holds the
        // column names, so the first room is at offset 2. Past the last row the result is an empty
        // list, and a missing heading comes back as a row that names it.
        const auto rowAfter = [&rows](const QString &heading, int offset) {
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i] == QStringList{heading})
                    return rows.value(i + offset);
            return QStringList{QStringLiteral("no heading ") + heading};
        };
        QCOMPARE(rowAfter("=== PAGES PER ROOM ===", 2), (QStringList{"Op 1, North", "7"}));
        QCOMPARE(rowAfter("=== PAGES PER ROOM ===", 3), (QStringList{"The \"Blue\" Room", "2"}));
        QCOMPARE(rowAfter("=== AVG RESPONSE TIME BY ROOM ===", 2), (QStringList{"Op 1, North", "93.5", "6"}));
        // A count the summary does not give is written as the word null, so the row keeps its
        // three columns. Seconds have one decimal, as in the 120.0 below.
        QCOMPARE(rowAfter("=== AVG RESPONSE TIME BY ROOM ===", 3), (QStringList{"Lab", "45.7", "null"}));
        QCOMPARE(rowAfter("=== AVG RESPONSE TIME BY ROOM ===", 4), (QStringList{"X-Ray", "120.0", "null"}));
        QCOMPARE(rowAfter("=== MEDIAN TIME TO ON MY WAY BY ROOM ===", 1),
                 (QStringList{"Room", "Median Seconds", "Answered"}));
        QCOMPARE(rowAfter("=== MEDIAN TIME TO ON MY WAY BY ROOM ===", 2),
                 (QStringList{"Op 1, North", "38.5", "5"}));
        // Texts a spreadsheet would run as formulas are kept as text; numbers stay numbers.
        QCOMPARE(rowAfter("=== ALERT TYPE BREAKDOWN ===", 3), (QStringList{"'-Hygiene", "-1"}));
        // The section headings begin with "=" too, but the lookups find them without an
        // apostrophe; it is added to texts taken from the summary.
        QCOMPARE(rowAfter("=== AI INSIGHTS ===", 1), (QStringList{"'=HYPERLINK(\"http://x\")"}));
        QCOMPARE(rowAfter("=== AI INSIGHTS ===", 2), (QStringList{"Mornings, mostly"}));
        // The last field is quoted for its comma, and the report ends with a single line break.
        QVERIFY(csv.endsWith("\"Mornings, mostly\"\n"));
    }

    // Excel on Windows reads a file without a byte-order mark in the system's code page: every dash
    // of the insights and every accent would garble. Cells starting with a TAB or CR are guarded
    // as formulas are.
    void excelReadsDashesAccentsAndOddStartsAsText() {
        Json summary = Json::parse(kEmptySummary);
        summary["pages_per_room"] = Json::array({{{"name", "\tTabbed"}, {"count", 3}},
                                                 {{"name", "\rReturned"}, {"count", 1}},
                                                 {{"name", "Zahnärztin Müller — Op 1"}, {"count", 2}}});
        summary["insights"] = Json::array({"Busiest hour is 4 PM–5 PM", "\t=1+1"});
        const QByteArray csv = ReportExport::csv(summary, QStringLiteral("2025-03-07T14-05-09"));
        QCOMPARE(csv.left(3), QByteArray("\xEF\xBB\xBF"));
        QCOMPARE(csv.mid(3, 24), QByteArray("Mendora Analytics Report"));
        const QList<QStringList> rows = readBackWithPython(csv);
        QCOMPARE(rows.value(0), QStringList{QStringLiteral("Mendora Analytics Report")});
        const qsizetype rooms = rows.indexOf(QStringList{QStringLiteral("=== PAGES PER ROOM ===")});
        QVERIFY(rooms >= 0);
        QCOMPARE(rows.value(rooms + 2), (QStringList{QStringLiteral("'\tTabbed"), QStringLiteral("3")}));
        QCOMPARE(rows.value(rooms + 3), (QStringList{QStringLiteral("'\rReturned"), QStringLiteral("1")}));
        QCOMPARE(rows.value(rooms + 4),
                 (QStringList{QStringLiteral("Zahnärztin Müller — Op 1"), QStringLiteral("2")}));
        const qsizetype insights = rows.indexOf(QStringList{QStringLiteral("=== AI INSIGHTS ===")});
        QCOMPARE(rows.value(insights + 1), QStringList{QStringLiteral("Busiest hour is 4 PM–5 PM")});
        QCOMPARE(rows.value(insights + 2), QStringList{QStringLiteral("'\t=1+1")});
    }

    void thePdfHoldsEveryTableAndReadsClean() {
        QTemporaryDir dir;
        const QByteArray pdf = pdfOf(kExportSummary);
        QVERIFY(pdf.startsWith("%PDF"));
        const QString text = pdfText(pdf, dir);
        // The PDF gives times in short form: 93.5 s / 60 is 1.6m and 120 s is 2.0m, while under a
        // minute the fraction is cut off, so 45.7 becomes 45s and 38.5 becomes 38s.
        QStringList order;
        for (const char *line :
             {"Mendora Analytics Report", "Generated: 2025-03-07T14-05-09", "Summary", "Pages Today",
              "Pages by Room", "Op 1, North", "The \"Blue\" Room", "Alert Type Breakdown",
              "Avg Response Time by Room", "1.6m", "45s", "2.0m", "Median Time to \"On my way\" by Room",
              "38s", "AI Insights", "• Mornings, mostly", "Daily Trend (Last 14 Days)", "2025-03-06"})
            order << QString::fromUtf8(line);
        qsizetype at = 0;
        for (const QString &line : order) {
            // Each search starts where the last text was found, so a text that occurs only earlier
            // in the report counts as missing. This checks the order as well as the presence.
            const qsizetype found = text.indexOf(line, at);
            QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" not found in order in:\n") + text));
            at = found;
        }
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path})
                    .contains("No syntax or stream encoding errors"));
        // Kept beside the screenshots, to be looked at.
        QFile::remove(QStringLiteral(MENDORA_SCREENSHOT_DIR "/analytics_report.pdf"));
        // QFile::copy does not replace an existing file, which is why the copy from the last run
        // is removed first.
        QFile::copy(path, QStringLiteral(MENDORA_SCREENSHOT_DIR "/analytics_report.pdf"));
    }

    void anEmptyPdfHasHeaderRowsOnly() {
        QTemporaryDir dir;
        const QString text = pdfText(pdfOf(kEmptySummary), dir);
        QVERIFY(text.contains(QStringLiteral("Room")) && text.contains(QStringLiteral("Pages")));
        QVERIFY(text.contains(QStringLiteral("Daily Trend (Last 14 Days)")));
        // The PDF leaves out these sections when they are empty, whereas the CSV keeps their
        // headings.
        QVERIFY(!text.contains(QStringLiteral("Avg Response Time by Room")));
        QVERIFY(!text.contains(QStringLiteral("AI Insights")));
    }

    void sixtyRoomsFlowOntoASecondPage() {
        Json summary = Json::parse(kEmptySummary);
        for (int i = 1; i <= 60; ++i)
            summary["pages_per_room"].push_back({{"name", "Room " + std::to_string(i)}, {"count", i}});
        auto document = ReportExport::pdfDocument(summary, QStringLiteral("2025-03-07T14-05-09"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ReportExport::renderPdf(*document));
        file.close();
        // Output that is not a number becomes 0, so a qpdf that did not run fails the check too.
        QVERIFY(run(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).trimmed().toInt() >= 2);
        const QString text = QString::fromUtf8(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}));
        // The last room is still there, so the rows past the first page are carried over and not
        // cut off.
        QVERIFY(text.contains(QStringLiteral("Room 60")));
    }

    void aSummaryWithoutAListCannotBeExported() {
        Json summary = Json::parse(kEmptySummary);
        // A missing list is not the same as an empty one: the empty summary exports well, but
        // without `by_type` both formats throw a WireError and write no partial report.
        summary.erase("by_type");
        QVERIFY_THROWS_EXCEPTION(WireError, ReportExport::csv(summary, QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(WireError, ReportExport::pdfDocument(summary, QStringLiteral("x")));
    }
};

MENDORA_TEST_MAIN(ReportExportTest)
#include "ReportExportTest.moc"
